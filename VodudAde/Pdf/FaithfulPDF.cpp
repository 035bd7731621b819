#include "Pdf/FaithfulPDF.h"

#include "Pdf/PageRender.h"
#include "Pdf/PreparedPage.h"

#include <poppler-qt6.h>

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <charconv>
#include <map>
#include <set>
#include <string_view>

namespace VodudAde {

namespace {

// Whether the page tree holds at most `most` pages, counted without
// listing them: the walk stops as soon as the pages found and the kids
// still to read pass the bound, so a node of a hundred thousand kids is
// refused before one of them is read.
// The page tree's refusal, if it has one: more pages (or nodes) than
// `most`, or nodes nested deeper than real files ever nest them.
std::optional<FaithfulPDF::Refusal> pageTreeRefusal(QPDF& document, int most)
{
    struct Node {
        QPDFObjectHandle object;
        int depth;
    };
    try {
        std::vector<Node> todo{{pdfKey(document.getRoot(), "Pages"), 0}};
        std::set<QPDFObjGen> seen;
        std::size_t pages = 0;
        std::size_t nodes = 0;
        while (!todo.empty()) {
            Node node = todo.back();
            todo.pop_back();
            if (!node.object.isDictionary() ||
                (node.object.isIndirect() && !seen.insert(node.object.getObjGen()).second))
                continue;
            QPDFObjectHandle kids = pdfKey(node.object, "Kids");
            if (!kids.isArray()) {
                ++pages;
            } else {
                if (node.depth >= FaithfulPDF::maxPageTreeDepth)
                    return FaithfulPDF::Refusal::pageTreeTooDeep;
                const std::size_t count = std::size_t(std::max(kids.getArrayNItems(), 0));
                if (++nodes > std::size_t(most) || pages + todo.size() + count > std::size_t(most))
                    return FaithfulPDF::Refusal::tooManyPages;
                for (QPDFObjectHandle kid : kids.getArrayAsVector())
                    todo.push_back({kid, node.depth + 1});
            }
            if (pages + todo.size() > std::size_t(most))
                return FaithfulPDF::Refusal::tooManyPages;
        }
    } catch (const std::exception&) {
        // A tree qpdf can't read is refused below, when it lists the pages.
    }
    return std::nullopt;
}

} // namespace

FaithfulPDF::~FaithfulPDF() = default;

std::expected<std::shared_ptr<FaithfulPDF>, FaithfulPDF::Refusal> FaithfulPDF::open(const QByteArray& data,
                                                                                    bool allowPrinting)
{
    std::shared_ptr<FaithfulPDF> pdf(new FaithfulPDF);
    // qpdf reads the bytes in place: they are kept for the object's life.
    pdf->data_ = data;
    pdf->data_.detach();
    if (pdf->data_.isEmpty() || !pdfPredictorsBounded(pdf->data_))
        return std::unexpected(Refusal::unreadable);

    pdf->document_ = std::make_unique<QPDF>();
    QPDF& document = *pdf->document_;
    try {
        document.setSuppressWarnings(true);
        document.processMemoryFile("document.pdf", pdf->data_.constData(), std::size_t(pdf->data_.size()), "");
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password)
            return std::unexpected(Refusal::locked);
        // A handler or version of encryption qpdf doesn't know: downloading
        // the file again gives the same protection.
        const bool foreign = e.getErrorCode() == qpdf_e_unsupported &&
                             e.getMessageDetail().find("ncryption") != std::string::npos;
        return std::unexpected(foreign ? Refusal::foreignProtection : Refusal::unreadable);
    } catch (const std::exception&) {
        return std::unexpected(Refusal::unreadable);
    }
    if (const auto refusal = pageTreeRefusal(document, maxPages))
        return std::unexpected(*refusal);
    pdf->renderer_ = PageRender::open(pdf->data_);
    if (!pdf->renderer_)
        return std::unexpected(Refusal::unreadable);

    try {
        QPDFObjectHandle needsRendering = pdfKey(document.getRoot(), "NeedsRendering");
        if (needsRendering.isBool() && needsRendering.getBoolValue())
            return std::unexpected(Refusal::dynamicForm);
    } catch (const std::exception&) {
    }

    bool encrypted = false;
    try {
        encrypted = document.isEncrypted();
    } catch (const std::exception&) {
    }
    if (encrypted) {
        const int mask = foldPermissions(encryptPermissions(pdf->data_)) & documentPermissions(document);
        pdf->permissions_ = mask;
        pdf->printing_ = !(mask & lowQualityPrinting)   ? Printing::none
                         : (mask & highQualityPrinting) ? Printing::high
                                                        : Printing::low;
        if (mask != 255) {
            if (!allowPrinting || !(mask & lowQualityPrinting))
                return std::unexpected(Refusal::restricted);
            pdf->restricted_ = true;
        }
    }

    try {
        pdf->pageCount_ = int(QPDFPageDocumentHelper(document).getAllPages().size());
    } catch (const std::exception&) {
        pdf->pageCount_ = 0;
    }
    if (pdf->pageCount_ <= 0)
        return std::unexpected(Refusal::empty);
    pdf->layers_ = LayerStates::make(document);
    return pdf;
}

int FaithfulPDF::documentPermissions(QPDF& document)
{
    int mask = 0;
    try {
        const std::pair<bool, int> answers[] = {
            {document.allowPrintLowRes(), lowQualityPrinting},
            {document.allowPrintHighRes(), highQualityPrinting},
            {document.allowModifyOther(), documentChanges},
            {document.allowModifyAssembly(), documentAssembly},
            {document.allowExtractAll(), contentCopying},
            {document.allowAccessibility(), contentAccessibility},
            {document.allowModifyAnnotation(), commenting},
            {document.allowModifyForm(), formFieldEntry},
        };
        for (const auto& [allowed, bit] : answers)
            if (allowed)
                mask |= bit;
    } catch (const std::exception&) {
        return 0;
    }
    return mask;
}

int FaithfulPDF::foldPermissions(const QList<EncryptEntry>& entries)
{
    if (entries.isEmpty())
        return lowQualityPrinting;
    int mask = 255;
    for (const EncryptEntry& entry : entries) {
        const long long p = entry.p;
        const bool r3 = entry.r >= 3;
        if (!(p & 4))
            mask &= ~(lowQualityPrinting | highQualityPrinting);
        if (r3 && !(p & 2048))
            mask &= ~highQualityPrinting;
        if (!(p & 8))
            mask &= ~(documentChanges | (r3 && (p & 1024) ? 0 : documentAssembly));
        if (!(p & 16))
            mask &= ~(contentCopying | (r3 && (p & 512) ? 0 : contentAccessibility));
        if (!(p & 32))
            mask &= ~(commenting | (r3 && (p & 256) ? 0 : formFieldEntry));
    }
    return mask;
}

namespace {

// The raw-byte reading of encryption dictionaries: no parser, a few tokens.
// The limits keep a hostile file (one packed with "/Encrypt") linear: only
// mentions that lead to a dictionary count towards the first, since one that
// leads nowhere costs a few tokens, and a comment full of them must not hide
// the file's real dictionary.
constexpr int maxEncryptMatches = 64;
constexpr int maxEntrySteps = 4000;

bool isWhite(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(char c)
{
    return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct ByteCursor {
    std::string_view bytes;
    std::size_t at = 0;

    bool atEnd() const { return at >= bytes.size(); }
    char peek(std::size_t ahead = 0) const { return at + ahead < bytes.size() ? bytes[at + ahead] : '\0'; }
    void skipWhitespace()
    {
        while (at < bytes.size() && isWhite(bytes[at]))
            ++at;
    }
    std::string_view nextToken()
    {
        skipWhitespace();
        const std::size_t begin = at;
        if (at < bytes.size() && bytes[at] == '/')
            ++at;
        while (at < bytes.size() && !isWhite(bytes[at]) && !isDelimiter(bytes[at]))
            ++at;
        return bytes.substr(begin, at - begin);
    }
};

std::optional<long long> integerToken(std::string_view token)
{
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    if (token.empty() || (token.front() == '-' && token.size() == 1))
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size())
        return std::nullopt;
    return value;
}

// Where each "N G obj" header last stands with no digit before it: the
// position right after "obj". Built in one forward pass, on first need.
class ObjectHeaders {
public:
    explicit ObjectHeaders(std::string_view bytes) : bytes(bytes) {}

    std::optional<std::size_t> after(long long n, long long g)
    {
        if (!built)
            build();
        auto it = headers.find({n, g});
        if (it == headers.end())
            return std::nullopt;
        return it->second;
    }

private:
    void build()
    {
        built = true;
        for (std::size_t k = bytes.find("obj"); k != std::string_view::npos; k = bytes.find("obj", k + 1)) {
            // "N G obj": a space, G (maybe signed), a space, N (maybe signed).
            std::size_t i = k;
            if (i == 0 || bytes[i - 1] != ' ')
                continue;
            const std::size_t gEnd = --i;
            while (i > 0 && isDigit(bytes[i - 1]))
                --i;
            if (i == gEnd)
                continue;
            std::size_t gBegin = i;
            if (i > 0 && bytes[i - 1] == '-')
                gBegin = --i;
            if (i == 0 || bytes[i - 1] != ' ')
                continue;
            const std::size_t nEnd = --i;
            while (i > 0 && isDigit(bytes[i - 1]))
                --i;
            if (i == nEnd)
                continue;
            const std::string_view gText = bytes.substr(gBegin, gEnd - gBegin);
            const std::string_view nText = bytes.substr(i, nEnd - i);
            const auto g = canonical(gText);
            const auto n = canonical(nText);
            if (!g || !n)
                continue;
            // The unsigned header is preceded by a non-digit (the run is
            // whole); with a minus before it, "-N" matches too unless a
            // digit precedes the minus.
            headers[{*n, *g}] = k + 3;
            if (i > 0 && bytes[i - 1] == '-' && (i < 2 || !isDigit(bytes[i - 2])))
                headers[{-*n, *g}] = k + 3;
        }
    }

    // The integer whose plain decimal text is exactly `text`.
    static std::optional<long long> canonical(std::string_view text)
    {
        const auto value = integerToken(text);
        if (!value)
            return std::nullopt;
        const std::string plain = std::to_string(*value);
        if (plain != text)
            return std::nullopt;
        return value;
    }

    std::string_view bytes;
    bool built = false;
    std::map<std::pair<long long, long long>, std::size_t> headers;
};

std::optional<std::size_t> locateEncryptDictionary(ByteCursor cursor, ObjectHeaders& headers)
{
    cursor.skipWhitespace();
    if (cursor.peek() == '<' && !cursor.atEnd())
        return cursor.at;
    const auto n = integerToken(cursor.nextToken());
    const auto g = integerToken(cursor.nextToken());
    if (!n || !g || cursor.nextToken() != "R")
        return std::nullopt;
    return headers.after(*n, *g);
}

std::optional<FaithfulPDF::EncryptEntry> readEncryptEntry(ByteCursor cursor)
{
    cursor.skipWhitespace();
    if (cursor.peek() != '<' || cursor.peek(1) != '<' || cursor.at + 1 >= cursor.bytes.size())
        return std::nullopt;
    int depth = 0;
    std::string_view key;
    std::optional<long long> p;
    std::optional<long long> r;
    for (int step = 0; step < maxEntrySteps; ++step) {
        if (cursor.atEnd())
            return std::nullopt;
        const char c = cursor.peek();
        if (c == '%') {
            while (!cursor.atEnd() && cursor.peek() != '\r' && cursor.peek() != '\n')
                ++cursor.at;
        } else if (c == '(') {
            int nesting = 0;
            while (!cursor.atEnd()) {
                const char s = cursor.peek();
                ++cursor.at;
                if (s == '\\')
                    ++cursor.at;
                else if (s == '(')
                    ++nesting;
                else if (s == ')' && --nesting == 0)
                    break;
            }
            key = {};
        } else if (c == '/') {
            key = cursor.nextToken();
        } else if (c == '<' && cursor.peek(1) == '<') {
            ++depth;
            cursor.at += 2;
            key = {};
        } else if (c == '<') {
            while (!cursor.atEnd() && cursor.peek() != '>')
                ++cursor.at;
            ++cursor.at;
            key = {};
        } else if (c == '>') {
            --depth;
            cursor.at += 2;
            if (depth == 0) {
                if (p && r)
                    return FaithfulPDF::EncryptEntry{*p, *r};
                return std::nullopt;
            }
        } else if (isWhite(c) || isDelimiter(c)) {
            ++cursor.at;
        } else {
            const auto value = integerToken(cursor.nextToken());
            if (depth == 1 && key == "/P" && value)
                p = value;
            else if (depth == 1 && key == "/R" && value)
                r = value;
        }
    }
    return std::nullopt;
}

} // namespace

QList<FaithfulPDF::EncryptEntry> FaithfulPDF::encryptPermissions(const QByteArray& data)
{
    const std::string_view bytes(data.constData(), std::size_t(data.size()));
    ObjectHeaders headers(bytes);
    QList<EncryptEntry> entries;
    std::size_t from = 0;
    for (int match = 0; match < maxEncryptMatches;) {
        const std::size_t found = bytes.find("/Encrypt", from);
        if (found == std::string_view::npos)
            break;
        from = found + 8;
        const auto position = locateEncryptDictionary(ByteCursor{bytes, from}, headers);
        if (!position)
            continue;
        ++match;
        if (const auto entry = readEncryptEntry(ByteCursor{bytes, *position}))
            entries.append(*entry);
    }
    return entries;
}

} // namespace VodudAde
