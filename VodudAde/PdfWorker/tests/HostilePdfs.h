#pragma once
// Small generators of PDFs that make PDF libraries crash, stall or eat
// memory: each a few lines of PDF syntax repeated, so nothing big is kept in
// the repository.
#include <QByteArray>
#include <QList>

namespace VodudAde::HostilePdfs {

struct Case {
    const char* name;
    QByteArray (*make)();
};

// 50,000 nested forms, a CMap that uses itself, a million unbalanced q, a
// path of a million points, a page tree of 100,000 kids, a 100,000 × 100,000
// image, a zero dash, a JPX claiming a huge size, 400,000 stroked lines.
QList<Case> all();

// A one-page PDF of `content` with `resources` and further objects numbered
// from 4 (1: catalog, 2: pages, 3: the page).
QByteArray onePage(const QByteArray& content, const QByteArray& resources, const QList<QByteArray>& objects = {});

} // namespace VodudAde::HostilePdfs
