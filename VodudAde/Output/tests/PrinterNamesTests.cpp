/*
 * Checks how a wanted printer name is paired with an installed queue, which queue is used when
 * none is named, and when a protected print may go ahead. The name tests are tables of inputs and
 * expected results. The print tests drive ProtectedPrint::run with fake settings, a lambda
 * standing in for the dialog and a lambda that makes the operation, then look at the outcome and
 * at what the fakes recorded. No real printer is involved, so a case sets up a destination by
 * filling in a plain struct.
 */
#include "Output/PrinterNames.h"
#include "Output/PrinterStatus.h"
#include "Output/ProtectedPrint.h"

#include <gtest/gtest.h>

using namespace VodudAde;

TEST(PrinterNames, ComparisonKeys)
{
    // The key is lower case, with underscores read as spaces, runs of white space (tabs too) made
    // one space, and the ends trimmed. Text from the first " @ " on is dropped, but an @ without
    // spaces round it stays, as in "zebra@host".
    const struct { const char* name; const char* key; } cases[] = {
        {"Brother_QL-820NWB @ Office iMac", "brother ql-820nwb"},
        {"  DYMO   LabelWriter \t 450  ", "dymo labelwriter 450"},
        {"Zebra@host", "zebra@host"},
        {"Label Printer @ A @ B", "label printer"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrinterNames::normalized(QString::fromUtf8(c.name)), QString::fromUtf8(c.key)) << c.name;
}

TEST(PrinterNames, Match)
{
    // The result is the queue as the list spells it, not the wanted name, since that spelling is
    // what identifies the queue.
    EXPECT_EQ(PrinterNames::match("Label Printer", {"Other", "label_printer"}), QString("label_printer"));
    // An exact match wins over an earlier queue that differs only in case. The next line shows the
    // loose match taking over when no exact one exists.
    EXPECT_EQ(PrinterNames::match("x", {"X", "x"}), QString("x"));
    EXPECT_EQ(PrinterNames::match("x", {"y", "X"}), QString("X"));
    // A blank name matches nothing, not even an identical blank queue.
    EXPECT_EQ(PrinterNames::match("   ", {"   ", "a"}), std::nullopt);
    EXPECT_EQ(PrinterNames::match("\t", {"\t"}), std::nullopt);
    // Keys must be equal as a whole; a shared beginning is not enough.
    EXPECT_EQ(PrinterNames::match("Zebra", {"Zebra2"}), std::nullopt);
}

TEST(PrinterStatus, Of)
{
    using S = PrinterStatus;
    // Without a choice (unset or empty) the default queue is taken if it is in the list, else the
    // first queue: with A and B, a default of "gone" gives A. An empty list gives noPrinters
    // whatever was chosen. A chosen name that is missing gives notFound and does not fall back to
    // the default, so labels don't come out of a printer nobody picked.
    const struct {
        std::optional<QString> chosen;
        QStringList queues;
        std::optional<QString> def;
        S expected;
    } cases[] = {
        {std::nullopt, {"A", "B"}, QString("B"), S::ready("B")},
        {std::nullopt, {"A", "B"}, std::nullopt, S::ready("A")},
        {std::nullopt, {"A", "B"}, QString("gone"), S::ready("A")},
        {QString(""), {"A", "B"}, QString("b"), S::ready("B")},
        {std::nullopt, {}, QString("B"), S::noPrinters()},
        {QString("C"), {}, QString("C"), S::noPrinters()},
        {QString("C"), {"A"}, QString("A"), S::notFound("C")},
        {QString("a_b"), {"A B"}, std::nullopt, S::ready("A B")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S::of(c.chosen, c.queues, c.def), c.expected);
    EXPECT_EQ(S::ready("Q").printer(), QString("Q"));
    // notFound carries a name too, but printer() gives a name only for a ready status.
    EXPECT_EQ(S::notFound("Q").printer(), std::nullopt);
    EXPECT_EQ(S::noPrinters().printer(), std::nullopt);
}

namespace {

// Counts the setSpool calls and keeps the destination open to change, so a test can play the part
// of the dialog.
struct FakeSettings : ProtectedPrint::JobSettings {
    ProtectedPrint::Destination dest;
    int spoolCalls = 0;
    void setSpool() override
    {
        ++spoolCalls;
        dest.spool = true;
    }
    ProtectedPrint::Destination destination() const override { return dest; }
};

struct FakeOperation : ProtectedPrint::Operation {
    // Separate from the settings passed to run, so the two destinations can disagree.
    FakeSettings own;
    bool result = true;
    bool ran = false;
    QString title;
    // Both panel flags start opposite to what a print must set, so a setter that isn't called
    // shows up as a failure.
    bool panel = true;
    bool progress = false;
    ProtectedPrint::JobSettings& settings() override { return own; }
    void setJobTitle(const QString& t) override { title = t; }
    void setShowsPrintPanel(bool s) override { panel = s; }
    void setShowsProgressPanel(bool s) override { progress = s; }
    bool run() override
    {
        ran = true;
        return result;
    }
};

ProtectedPrint::Destination queue(const QString& name)
{
    // In order: spooled, native printer format, output file (empty for none), queue name.
    return {true, true, {}, name};
}

} // namespace

TEST(ProtectedPrint, DestinationCheck)
{
    using D = ProtectedPrint::Destination;
    // The accepted destination comes first; each one below spoils a single field of it, so every
    // condition is tested alone.
    EXPECT_TRUE(ProtectedPrint::goesToPrinter(queue("Office")));
    EXPECT_FALSE(ProtectedPrint::goesToPrinter(D{false, true, {}, "Office"}));        // held
    EXPECT_FALSE(ProtectedPrint::goesToPrinter(D{true, false, {}, "Office"}));        // PDF output
    EXPECT_FALSE(ProtectedPrint::goesToPrinter(D{true, true, "/tmp/x.prn", "Office"})); // print to file
    EXPECT_FALSE(ProtectedPrint::goesToPrinter(D{true, true, {}, {}}));               // no queue
}

TEST(ProtectedPrint, Run)
{
    // The user says no: cancelled, no operation made.
    {
        FakeSettings s;
        bool made = false;
        const auto outcome = ProtectedPrint::run(
            s, "Job", [](auto&) { return false; },
            [&](auto&) -> std::unique_ptr<ProtectedPrint::Operation> {
                made = true;
                return nullptr;
            });
        EXPECT_EQ(outcome, ProtectedPrint::Outcome::cancelled);
        EXPECT_FALSE(made);
        // The job is set to spool once even though the dialog is refused.
        EXPECT_EQ(s.spoolCalls, 1);
    }
    // The user chose to save a PDF in the dialog.
    {
        FakeSettings s;
        const auto outcome = ProtectedPrint::run(
            s, "Job",
            [](ProtectedPrint::JobSettings& js) {
                // The cast holds because run hands the dialog the very settings object it was
                // given.
                auto& f = static_cast<FakeSettings&>(js);
                f.dest.nativeFormat = false;
                f.dest.outputFileName = "/tmp/out.pdf";
                return true;
            },
            [](auto&) { return std::make_unique<FakeOperation>(); });
        EXPECT_EQ(outcome, ProtectedPrint::Outcome::notAPrinter);
    }
    // No operation could be made.
    {
        FakeSettings s;
        // A good destination, so the missing operation is the only possible reason for the
        // failure.
        s.dest = queue("Q");
        const auto outcome = ProtectedPrint::run(
            s, "Job", [](auto&) { return true; }, [](auto&) { return std::unique_ptr<ProtectedPrint::Operation>(); });
        EXPECT_EQ(outcome, ProtectedPrint::Outcome::failed);
    }
    // The operation's own settings write a file: refused and not run.
    {
        FakeSettings s;
        s.dest = queue("Q");
        bool made = false;
        bool ran = false;
        const auto outcome = ProtectedPrint::run(
            s, "Job", [](auto&) { return true; },
            [&](auto&) {
                // The operation is handed over to run and is gone by the time of the checks, so
                // its destructor copies the result out. Inside it, ran means the member, not the
                // local of the same name.
                struct Op : FakeOperation {
                    bool* r;
                    ~Op() override { *r = ran; }
                };
                auto o = std::make_unique<Op>();
                o->own.dest = {true, true, "/tmp/file", "Q"};
                // Must be set before the operation is handed over, since the destructor writes
                // through it.
                o->r = &ran;
                made = true;
                return std::unique_ptr<ProtectedPrint::Operation>(std::move(o));
            });
        EXPECT_EQ(outcome, ProtectedPrint::Outcome::notAPrinter);
        // Shows that the refusal came after the operation was made, not from the first check of s.
        EXPECT_TRUE(made);
        EXPECT_FALSE(ran);
    }
    // A real queue prints with the title, no second panel and a progress panel; a failing run fails.
    for (const bool ok : {true, false}) {
        FakeSettings s;
        s.dest = queue("Q");
        bool ran = false, panel = true, progress = false;
        QString title;
        const auto outcome = ProtectedPrint::run(
            s, "Invoice 12", [](auto&) { return true; },
            [&](auto&) {
                struct Op : FakeOperation {
                    bool *r, *p, *g;
                    QString* t;
                    ~Op() override { *r = ran, *p = panel, *g = progress, *t = title; }
                };
                auto o = std::make_unique<Op>();
                o->own.dest = queue("Q");
                o->result = ok;
                o->r = &ran, o->p = &panel, o->g = &progress, o->t = &title;
                return std::unique_ptr<ProtectedPrint::Operation>(std::move(o));
            });
        EXPECT_EQ(outcome, ok ? ProtectedPrint::Outcome::printed : ProtectedPrint::Outcome::failed);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(panel);
        EXPECT_TRUE(progress);
        EXPECT_EQ(title, "Invoice 12");
        // One call more than in the cancelled case, so the second comes after the user has agreed.
        EXPECT_EQ(s.spoolCalls, 2);
    }
}
