#pragma once
// Test fixtures: a PDF written from object texts (object 1 the catalog,
// object 2 the page tree), optionally passed through qpdf to encrypt it or
// to give it fixed ids, and an incremental section appended by hand.
#include <QByteArray>
#include <QList>

#include <optional>

namespace VodudAde::Testing {

struct Encryption {
    int revision = 4; // 2, 3, 4 (AES) or 6
    QByteArray user;
    QByteArray owner = "owner";
    bool print = true;
    bool printHigh = true;
    bool modify = true;
    bool extract = true;
    bool accessibility = true;
    bool assemble = true;
    bool annotate = true;
    bool fillForms = true;
};

class PdfBuilder {
public:
    PdfBuilder();
    // Appends an object; returns its number.
    int add(const QByteArray& text);
    int addStream(const QByteArray& data, const QByteArray& entries = {});
    // A page with the given content and resource entries (inside << >>);
    // `extra` goes into the page dictionary. Returns the page's number.
    int addPage(const QByteArray& content, const QByteArray& resources = {}, const QByteArray& extra = {},
                const QByteArray& mediaBox = "[0 0 200 100]");
    // A page object written whole (its /Parent must be 2 0 R).
    int addPageObject(const QByteArray& text);
    void set(int object, const QByteArray& text) { objects[object - 1] = text; }
    static QByteArray ref(int object) { return QByteArray::number(object) + " 0 R"; }

    QByteArray catalogExtra; // entries added to the catalog
    QByteArray trailerExtra; // entries added to the trailer

    // The file with a classic cross-reference table.
    QByteArray build() const;
    // The file rewritten by qpdf with fixed ids, encrypted when asked.
    QByteArray written(const std::optional<Encryption>& encryption = std::nullopt) const;

private:
    QList<QByteArray> objects;
    QList<int> pages;
};

// Appends an update section holding `objects` (number → text) and a trailer
// with `trailer` entries, after the file's own.
QByteArray appendUpdate(const QByteArray& file, const QList<std::pair<int, QByteArray>>& objects,
                        const QByteArray& trailer);

// `qpdf --check` passes on the bytes (run as a command).
bool qpdfChecks(const QByteArray& pdf, QByteArray* output = nullptr);
// Runs a command with the bytes as a temporary file named by %1; its stdout.
QByteArray runTool(const QString& program, const QStringList& arguments, const QByteArray& pdf, int* exitCode = nullptr);

} // namespace VodudAde::Testing

#include <qpdf/QPDF.hh>

#include <memory>

namespace VodudAde::Testing {

// Bytes parsed by qpdf; the bytes live as long as the document.
struct Parsed {
    QByteArray bytes;
    std::unique_ptr<QPDF> pdf;
    QPDFObjectHandle object(int number) { return pdf->getObjectByID(number, 0); }
};
Parsed parse(const QByteArray& bytes);

} // namespace VodudAde::Testing
