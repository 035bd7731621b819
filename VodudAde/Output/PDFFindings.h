#pragma once
// What a printed PDF page would get wrong compared with a viewer: one page's
// report, the reports of several pages as lists of page numbers, and the
// wording of page lists and field names in messages.
#include <QList>
#include <QString>
#include <QStringList>

namespace VodudAde {

// One page's report. A new value reports nothing.
struct PageFindings {
    bool pendingRedaction = false; // redactions marked but not applied
    bool losesContent = false;     // something viewers show would be missing
    bool showsHidden = false;      // something viewers hide could print
    bool coveredWords = false;     // a mark drawn over the page covers words
    int leftOut = 0;               // annotations that should print but cannot be drawn
    bool secretField = false;      // a filled-in password field would print its text
    int links = 0;                 // links inside the document (nothing on paper)
    int unsureFields = 0;          // filled-in text fields whose value may print differently
    QStringList fieldNames;        // the fully qualified names of those fields
    bool xfaForm = false;          // an XFA form with no fields to fall back on

    // Nothing reported (a page with links alone is not empty).
    bool isEmpty() const;
    // The page cannot be converted faithfully.
    bool refused() const { return pendingRedaction || losesContent || secretField; }

    bool operator==(const PageFindings&) const = default;
};

size_t qHash(const PageFindings& findings, size_t seed = 0);

// The findings of several pages, as lists of 1-based page numbers.
struct PDFFindings {
    QList<int> redactionPages;
    QList<int> lostPages;
    QList<int> hiddenPages;
    QList<int> coveredPages;
    QList<int> leftOutPages;
    QList<int> secretPages;
    QList<int> linkPages;
    QList<int> unsureFieldPages;
    QStringList fieldNames; // no repeats
    QList<int> xfaPages;
    QList<int> textLostPages; // filled by the caller, never by add

    // Checked list by list (comparing empty QLists hands memcmp null pointers).
    bool isEmpty() const;
    bool refused() const { return !redactionPages.isEmpty() || !lostPages.isEmpty() || !secretPages.isEmpty(); }

    // Merges one page's report under its 1-based number. The lists keep the
    // order and repeats of the calls.
    void add(const PageFindings& findings, int page);

    // "1, 2, 4–7": unique, ascending, runs of three or more joined by an en dash.
    static QString list(const QList<int>& pages);
    // "“Name”, “Other”": empty names dropped, order and repeats kept.
    static QString names(const QStringList& names);

    bool operator==(const PDFFindings&) const = default;
};

size_t qHash(const PDFFindings& findings, size_t seed = 0);

} // namespace VodudAde
