#include "Tagsmith/Spreadsheet/FNSKUPasteView.h"

#include "Tagsmith/Kit/PasteGuard.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/ScreenRoom.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Tagsmith {

using namespace VodudAde;

FNSKUPasteView::FNSKUPasteView(BenchModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("fnskuPaste"));
    setWindowTitle(QStringLiteral("Paste Amazon FNSKU Codes"));
    // 560 × 460, or the room a smaller screen leaves, the content scrolling.
    auto* column = new QVBoxLayout(Kit::scrollingBody(this, {560, 460}));
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto* title = Kit::plainLabel(QStringLiteral("Paste Amazon FNSKU Codes"), this);
    title->setTextFormat(Qt::PlainText);
    Kit::scaleFont(title, 1.35, true);
    auto* explanation = Kit::plainLabel(
        QStringLiteral("An FNSKU is the barcode Amazon gives each item you send to its warehouses. Paste one a line "
                       "(like X001ABCDEF). After it, optionally a tab or comma, then the title, the condition and how "
                       "many labels. Copied spreadsheet rows work as they are. To use a whole inventory report, import "
                       "it with File > Import Spreadsheet instead."),
        this);
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    Kit::makeSecondary(explanation);

    // A paste or a drop that holds a line no list has is refused before it
    // is laid out, and the text already typed stays as it is.
    auto* editor = new Kit::GuardedTextEdit(this);
    editor->check = [](const QString& pasted) -> std::optional<QString> {
        if (const auto line = FNSKU::overlongLine(pasted))
            return refusalText(*line);
        return std::nullopt;
    };
    editor->refused = [this](const QString& why) {
        m_problemText->setText(why);
        m_problems->setVisible(true);
    };
    m_editor = editor;
    m_editor->setAccessibleName(QStringLiteral("FNSKUs"));
    // Tab parts the columns of a typed line, as it does in a copied
    // spreadsheet row; Ctrl+Tab goes on to the buttons.
    m_editor->setTabChangesFocus(false);
    m_editor->setToolTip(QStringLiteral("Tab goes between a line’s columns; Ctrl+Tab goes on to the buttons."));
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A tab stop past a code (ten characters) and two blanks: the columns
    // typed after the codes line up, and stand apart as columns, not words.
    // Measured on the widest letter a code has, should the fixed font fall
    // back to one of varied widths, and rounded up to a whole pixel, where
    // the lines are laid out.
    const QFontMetricsF metrics(m_editor->font());
    qreal widest = 0;
    for (const QChar c : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        widest = std::max(widest, metrics.horizontalAdvance(c));
    m_editor->setTabStopDistance(std::ceil(widest * 10 + metrics.horizontalAdvance(u' ') * 2));
    m_editor->setMinimumHeight(200);
    // One code a line: wrapping would lay out a pasted line of megabytes
    // whole on every change, and shows nothing a list needs.
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    QColor edge = Kit::secondary(palette());
    edge.setAlphaF(0.3);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 4px; }")
                                .arg(edge.name(QColor::HexArgb)));
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(typingPause);
    connect(m_pause, &QTimer::timeout, this, &FNSKUPasteView::parse);
    connect(m_editor->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) { m_changed = removed + added; });
    connect(m_editor, &QPlainTextEdit::textChanged, this, &FNSKUPasteView::textChanged);

    m_problems = new QWidget(this);
    auto* problemRow = new QHBoxLayout(m_problems);
    problemRow->setContentsMargins(0, 0, 0, 0);
    auto* icon = Kit::plainLabel(m_problems);
    icon->setPixmap(SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 16, QColor(0xff, 0x95, 0x00),
                                        devicePixelRatioF()));
    m_problemText = Kit::plainLabel(m_problems);
    m_problemText->setTextFormat(Qt::PlainText);
    m_problemText->setWordWrap(true);
    Kit::scaleFont(m_problemText, 0.92);
    problemRow->addWidget(icon, 0, Qt::AlignTop);
    problemRow->addWidget(m_problemText, 1);

    auto* footer = new QHBoxLayout;
    m_count = Kit::plainLabel(this);
    m_count->setTextFormat(Qt::PlainText);
    Kit::makeSecondary(m_count);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_make = new QPushButton(QStringLiteral("Make Labels"), this);
    // Make Labels answers Return everywhere but in the editor, where Return
    // starts the next line of the list.
    m_cancel->setAutoDefault(false);
    m_make->setAutoDefault(false);
    m_make->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_make, &QPushButton::clicked, this, &FNSKUPasteView::makeLabels);
    footer->addWidget(m_count);
    footer->addStretch(1);
    footer->addWidget(m_cancel);
    footer->addWidget(m_make);

    column->addWidget(title);
    column->addWidget(explanation);
    column->addWidget(m_editor, 1);
    column->addWidget(m_problems);
    column->addLayout(footer);

    parse();
}


QString FNSKUPasteView::errorText(const QStringList& problems, qsizetype count)
{
    QString text = problems.mid(0, shownProblems).join(u'\n');
    if (count > shownProblems)
        text += QStringLiteral("\nAnd %1 more.").arg(count - shownProblems);
    return text;
}

QString FNSKUPasteView::refusalText(qsizetype line)
{
    return Kit::pasteRefusal(line, FNSKU::longestLine, QStringLiteral("and an FNSKU list has one code a line."));
}

QString FNSKUPasteView::countText(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("No FNSKUs yet.");
    return QString::number(count) + (count == 1 ? QStringLiteral(" FNSKU") : QStringLiteral(" FNSKUs"));
}

void FNSKUPasteView::textChanged()
{
    // A key adds or removes one character: reading a list of thousands of
    // lines on each would stall typing, so it waits for a pause. A paste, a
    // cut or a new text changes more, and is read at once.
    const bool typed = m_changed <= 1;
    m_changed = std::numeric_limits<int>::max();
    if (!typed) {
        parse();
        return;
    }
    m_pause->start();
    // Make Labels reads the text first, so it can be pressed before the pause.
    m_make->setEnabled(!m_editor->document()->isEmpty());
}

void FNSKUPasteView::parse()
{
    m_pause->stop();
    m_parsed = FNSKU::table(m_editor->toPlainText(), shownProblems);
    ++m_parseCount;
    m_problems->setVisible(m_parsed.problemCount > 0);
    m_problemText->setText(errorText(m_parsed.problems, m_parsed.problemCount));
    m_count->setText(countText(m_parsed.table.rows.size()));
    m_make->setEnabled(!m_parsed.table.rows.isEmpty());
}

void FNSKUPasteView::makeLabels()
{
    if (m_pause->isActive())
        parse();
    // The table handed over is the one the sheet shows.
    if (m_parsed.table.rows.isEmpty())
        return;
    const SpreadsheetTable table = m_parsed.table;
    m_model.pasteFNSKUCodes(table);
    accept();
}

} // namespace Tagsmith
