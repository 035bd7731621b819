/*
 * Builds the help dialog: a scrolling list of topics, with a symbol, a title and a wrapped
 * paragraph in each row, above two buttons. The texts live in one static list that helpTopics
 * returns, and the constructor turns whichever list it is given into widgets once, so later
 * changes to a list do not reach an open dialog. Much of the constructor serves one calculation,
 * the paragraph width, which is worked out from the margins, spacings and symbol width set around
 * it. The dialog does not open the welcome guide itself; it closes and emits
 * welcomeGuideRequested.
 */
#include "Tagsmith/Shell/HelpView.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/ScreenRoom.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace Tagsmith {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Its order is the order of the rows when it is passed to HelpView. The entries give
// the symbol name, the title and the body by position, so swapping two of them still compiles and
// shows the wrong text.
const QList<HelpTopic>& helpTopics()
{
    // Neighbouring string pieces are joined with nothing between them, so a piece that breaks
    // between words must end with a space. Menu names, shortcuts, sizes and counts in these texts
    // (such as "the last 200 jobs" or "3 days later") are plain words and not read from the code,
    // so a change to one of those features needs a matching edit here.
    static const QList<HelpTopic> topics{
        {QStringLiteral("printer"), QStringLiteral("Connect your printer"),
         QStringLiteral("Add the printer in the system settings under Printers, with its maker’s Linux driver (Rollo, "
                        "DYMO and Zebra publish theirs on their web sites). The dot at the top left of the window "
                        "turns green and shows the printer’s name once this computer sees it. With more than one "
                        "printer, choose one in Label › Printer Setup.")},
        {QStringLiteral("hand.wave"), QStringLiteral("Getting started"),
         QStringLiteral("Pick a template in the list on the left: price tags, barcodes, addresses, seller labels, "
                        "stickers, name tags, home and office, school and kids, gifts and events. Click a line on "
                        "the label to change it, then click Print at the top right, or Save PDF. Help › Welcome "
                        "Guide walks through it again.")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("Everyday labels"),
         QStringLiteral("The everyday templates by group: Name Tags (Hello Name Tag, Name Badge 4 × 2); Home & "
                        "Office (File Folder Label on Avery 5366 sheets, Pantry Jar and Freezer Labels 2.25 × 1.25 "
                        "with a “Made on” or “Frozen” date and a “Use by” date that counts days ahead, Moving Box "
                        "Label 4 × 6 and Storage Box Label 4 × 2 in big type, Cable Label 2 × 1 with the name on "
                        "both ends and the middle wrapping around the cable); School & Kids (Kids’ Name Label, Book "
                        "Label); Gifts & Events (Gift Tag with To and From, Place Card, Table Number); Food Service "
                        "(Day Dot Label 2 × 1, Food Rotation Label 2.25 × 1.25); Books & Library (Book Spine Label, "
                        "Genre Spine Label 1 × 1.5). They print in colour on a colour printer, and any of them can "
                        "take another size under Label.")},
        {QStringLiteral("calendar"), QStringLiteral("Day dot food labels"),
         QStringLiteral("The Day Dot (2 × 1) and Food Rotation (2.25 × 1.25) labels under Food Service show the "
                        "day’s name in a band of its colour (Monday blue, Tuesday yellow, Wednesday red, Thursday "
                        "brown, Friday green, Saturday orange, Sunday black), the item, the prep date and a use-by "
                        "date 3 days later; click Use By to change it. The colour follows the prep day; give the Day "
                        "line the same number of days to colour by the use-by day instead. Type one item and set the "
                        "copies, or import a list with an Item column (and Prep dates where they differ). Colour "
                        "prints on inkjet and laser printers; a label printer prints the band black with white "
                        "words, so pre-coloured day rolls give colour there. Any date line can take day colours with "
                        "“Band in the day’s colour”.")},
        {QStringLiteral("books.vertical"), QStringLiteral("Book spine labels"),
         QStringLiteral("Book Spine Label stacks a call number one word per line on 1 × 1.5 spine labels; Genre "
                        "Spine Label adds a coloured genre band, a big reading level and the author’s letters. "
                        "Columns named Call Number (or Call No., Dewey), Genre, Level (or Reading Level, Lexile) and "
                        "Author are matched by themselves. “Print sideways” serves rolls that feed the long way, and "
                        "any text line can be stacked with “One word per line”.")},
        {QStringLiteral("envelope"), QStringLiteral("Address and mailing labels"),
         QStringLiteral("Address Label prints one address on a label printer; Mailing Labels prints a whole list "
                        "on Avery 5160 sheets from an address list imported on the Spreadsheet tab. Columns named "
                        "Name, Address, City, State and ZIP are matched; First Name and Last Name are joined into a "
                        "Full Name, Address and Address 2 into one street line, and City, State and ZIP into one "
                        "line such as “Riverton, OR 97000”, as extra columns on the right.")},
        {QStringLiteral("envelope.open"), QStringLiteral("Envelopes and your card list"),
         QStringLiteral("On the Envelopes tab (Ctrl+5), import addresses from a contacts group (after asking "
                        "permission), a CSV or Excel file, or the Spreadsheet tab’s list. Tidy fixes capitals, "
                        "apartment and suite lines, state codes and ZIPs, and an orange mark flags a missing ZIP, "
                        "street or city. Tick for each year who was sent a card and who sent one; Select Not Sent "
                        "picks who is still missing. Choose the envelope size (#10, A2, A6, A7, 5 × 7, 6 × 9, "
                        "Monarch, DL, C5, C6 or custom), the font, a small picture and where the return address goes "
                        "(the front, or the back flap as a second pass). Under Printer, set how the printer takes "
                        "envelopes, print the alignment sheet and nudge until the box sits evenly; this is saved "
                        "for each printer. Save PDF makes a page per envelope for a print shop, and Make Address "
                        "Labels prints the same list as labels.")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("Label size"),
         QStringLiteral("Under Label, pick the size that matches your labels. If the print dialog lists your "
                        "printer’s own label sizes, choose the same one under Paper Size.")},
        {QStringLiteral("square.grid.3x3"), QStringLiteral("Sheets of labels"),
         QStringLiteral("For an inkjet or laser printer, choose the sheet’s Avery number under “Print on” (5160, "
                        "5163, L7160 and more). Click the first empty label to use up a partly used sheet. Print "
                        "Alignment Page prints every label’s outline on plain paper to hold against a sheet. Keep "
                        "the print dialog’s scale at 100%.")},
        {QStringLiteral("ruler"), QStringLiteral("Labels print off center, or too big or small"),
         QStringLiteral("Choose Label › Printer Setup, print the test page, measure its box with a ruler and type "
                        "the measurements; the correction is saved for that printer and used for every label "
                        "printed to it. “Move right” and “Move down” under Printer move one design a little.")},
        {QStringLiteral("rotate.right"), QStringLiteral("Labels come out sideways"),
         QStringLiteral("Under Printer, turn on “Print sideways”.")},
        {QStringLiteral("paintpalette"), QStringLiteral("Colours"),
         QStringLiteral("Under Colours, pick a ready-made theme or set the paper and border colours; each line has "
                        "its own text colour and can have a coloured band behind it. Colour prints on inkjet and "
                        "laser printers, sheets and PDFs; label printers (Rollo, DYMO, Zebra, Brother) print black "
                        "only, and “Preview as it will print” shows how. A printer that does print colour is marked "
                        "with “This printer prints in colour” in Printer Setup.")},
        {QStringLiteral("barcode"), QStringLiteral("Barcodes that scan"),
         QStringLiteral("Set the printer’s sharpness under Printer (203 dots per inch for most Rollo and Zebra "
                        "printers, 300 for DYMO and Brother) so the bars come out crisp. Keep barcodes black or "
                        "dark: scanners cannot see red, orange or yellow bars. UPC-A, EAN-13 and ITF-14 get their "
                        "check digit added when it is left off. GS1-128 is typed as (AI)value pairs, such as "
                        "(01)09501101530003(17)270101(10)AB12.")},
        {QStringLiteral("photo"), QStringLiteral("Logos and pictures"),
         QStringLiteral("Add to Label › Logo or Picture copies a picture into Tagsmith. Label printers print only "
                        "black dots: “Black and white” suits logos and “Dots” suits photos; “Full colour” is for "
                        "colour printers and sheets.")},
        {QStringLiteral("bag"), QStringLiteral("eBay, Etsy, Poshmark, Whatnot and Mercari"),
         QStringLiteral("The Seller Labels templates read the reports these sites let sellers download (eBay’s "
                        "listings and orders reports, Etsy’s Download Data, Poshmark’s and Whatnot’s sales reports, "
                        "Mercari’s sales history); one imported on the Spreadsheet tab fills the label. Live Sale "
                        "Bag Label puts the buyer’s name big on top, for bagging a live show’s sales. Orders also "
                        "make packing slips (File › Print Packing Slips…), leaving cancelled sales out. Whatnot and "
                        "Mercari columns are matched by their usual names, so the lines are worth a look after "
                        "importing.")},
        {QStringLiteral("tablecells"), QStringLiteral("Spreadsheets"),
         QStringLiteral("Import a CSV or Excel file with a header row on the Spreadsheet tab: each row makes a "
                        "label, and a column named Qty or Quantity sets how many of each. Excel drops the leading 0 "
                        "of UPC codes stored as numbers; it is put back when that can be proved, with a notice.")},
        {QStringLiteral("shippingbox"), QStringLiteral("PDF to 4×6: shipping labels"),
         QStringLiteral("On the PDF to 4×6 tab, open or drop the 8.5 × 11 label PDF downloaded from USPS, UPS, "
                        "FedEx, eBay, Etsy or Pirate Ship: the label is found, cropped, turned upright and fitted to "
                        "4 × 6, sharp, because it is drawn from the PDF and not from a screenshot. Dragging the box "
                        "or its corners corrects it, and the correction is remembered for the same site. Before "
                        "printing, the barcode is tested at the printer’s sharpness. A PDF with several labels "
                        "prints one label each, whole PDFs convert at once, and the Downloads folder can be watched "
                        "(files there are never moved or deleted).")},
        {QStringLiteral("barcode.viewfinder"), QStringLiteral("FNSKU labels (Amazon FBA)"),
         QStringLiteral("An FNSKU is the barcode Amazon gives each item sent to its warehouses. Use FNSKU Label "
                        "(2.25 × 1.25, label printer) or FNSKU Sheet (30 per sheet, or Avery L7159 with 24 per "
                        "sheet under “Print on”); import Seller Central’s inventory report, or use File › Paste "
                        "Amazon FNSKU Codes. Each label gets the barcode with its number, the title shortened in the "
                        "middle and the condition; labels must be 1 × 2 in to 2 × 3 in.")},
        {QStringLiteral("seal"), QStringLiteral("Shipping stickers"),
         QStringLiteral("Fragile, Do Not Bend, Thank You (with a logo), Return Address and Media Mail stickers come "
                        "at 2 × 1 or any size, in colour on a colour printer. Print any number, or one after each "
                        "4×6 label (“After each label” on the PDF to 4×6 tab).")},
        {QStringLiteral("tag"), QStringLiteral("Markdowns (sale prices)"),
         QStringLiteral("Mark Down Prices on the Spreadsheet tab takes a percent or an amount off, optionally "
                        "brought down to .99 or .00, on every row or only the Ctrl-clicked rows; the tag shows the "
                        "new price with the old one crossed out.")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Print history"),
         QStringLiteral("Print History (top right, or File › Print History) keeps the last 200 jobs. A job can be "
                        "printed again, whole or in part (such as labels 14 to 20), or opened.")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo"),
         QStringLiteral("Edit › Undo takes back choosing another template, colour themes, removing a line or the "
                        "spreadsheet, deleting a saved template, markdowns, crops and turns of shipping labels, and "
                        "deleting a printed job.")},
    };
    return topics;
}

namespace {

// Makes a paragraph label that breaks its lines at the width it is given. The format is set to
// plain text because QLabel otherwise guesses it from the content; with it, characters such as "&"
// or "<" in a topic appear as typed and need no escaping.
QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = Kit::plainLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // The vertical policy Minimum makes the size hint the least height, so a layout may stretch
    // the paragraph but does not squeeze it below that.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

} // namespace

// The rows are made from `topics`, so an empty list gives a dialog with just the heading and the
// buttons. The size is fitted against the parent when there is one and otherwise against the
// dialog itself, since the parent pointer may be null.
HelpView::HelpView(const QList<HelpTopic>& topics, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tagsmith Help"));
    // 580 × 720, or the room a smaller screen leaves: the topics scroll.
    setFixedSize(Kit::fittedToScreen({580, 720}, parent ? parent : this));

    auto* layout = new QVBoxLayout(this);
    // The left and right margins of 28 are the "2 * 28" in textWidth below. Changing them here
    // alone would make the paragraphs too wide or too narrow for the list.
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(16);

    auto* heading = Kit::plainLabel(QStringLiteral("Tagsmith Help"), this);
    Kit::scaleFont(heading, 1.55, true);
    layout->addWidget(heading);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("helpTopics"));
    // Lets the scroll area stretch the list to the viewport when there is room. Where the list's
    // minimum size is larger than the viewport, the list keeps that minimum and the scroll bars
    // take over.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded); // only on a screen narrower than the sheet
    // The vertical bar stays visible even for a short list, so its width can be subtracted from
    // the paragraph width without first knowing how tall the rows will be.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* list = new QWidget(scroll);
    // QScrollArea turns on background filling for the widget it is given, and the role chosen here
    // decides the colour: the list is painted like the dialog around it.
    list->setBackgroundRole(QPalette::Window);
    auto* rows = new QVBoxLayout(list);
    // The right margin of 8 keeps the text clear of the scroll bar and is the single 8 in
    // textWidth.
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(14);
    // The highlight colour is read once and painted into the pixmaps below, so symbols already
    // made keep it if the palette changes later.
    const QColor accent = palette().color(QPalette::Highlight);
    // The sheet has a fixed size, so the paragraphs' width is known: giving it
    // to them lets each take exactly the height its wrapped lines need.
    const int textWidth = 580 - 2 * 28 - 8 - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 28 - 12 - 4;
    // The fixed parts leave 580 - 56 - 8 - 28 - 12 - 4 = 472 for the text, less the scroll bar.
    // With a bar of 16 the text is 456 wide, and a row with its margin needs 28 + 12 + 456 + 8 =
    // 504 of the 508 in the viewport. The 4 to spare keeps the horizontal bar away. The sum starts
    // from the designed 580 and not from the actual width, so in a dialog fitted to 500 the
    // viewport has 428 and the list scrolls sideways.
    for (const HelpTopic& topic : topics) {
        auto* row = new QWidget(list);
        // All rows share this name, so a search by name has to collect a list of them rather than
        // take one.
        row->setObjectName(QStringLiteral("helpTopic"));
        // The row itself carries the topic's title and text for assistive tools, which can then
        // read a topic as one item.
        row->setAccessibleName(topic.title);
        row->setAccessibleDescription(topic.body);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        // This spacing and the symbol's fixed width of 28 are the "28" and "12" taken off in
        // textWidth, so the three must change together.
        rowLayout->setSpacing(12);
        auto* symbol = Kit::plainLabel(row);
        symbol->setFixedWidth(28);
        // The fixed column centres symbols of different widths on one line and makes all titles
        // start at the same x. Top alignment keeps the symbol beside the title however long the
        // paragraph grows.
        symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The pixel ratio is passed along with the size of 20, so the symbol can be drawn sharp on
        // a high-density screen.
        symbol->setPixmap(SymbolImage::pixmap(topic.symbol, 20, accent, devicePixelRatioF()));
        rowLayout->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* title = Kit::plainLabel(topic.title, row);
        // font() gives read access only, so the change is made on a copy and set back; family and
        // size stay those of the label.
        QFont titleFont = title->font();
        titleFont.setBold(true);
        title->setFont(titleFont);
        texts->addWidget(title);
        auto* body = wrapped(topic.body, row);
        // Fixing the width first makes the height calculated on the next line valid, because the
        // text cannot wrap differently afterwards.
        body->setFixedWidth(textWidth);
        // Asks the label how tall its text is at this width and reserves that much: seven lines of
        // 18 pixels would reserve at least 126. Without it the layout could work from a size hint
        // made for another width and cut off the last lines. The figure depends on the text and
        // font at this moment, so anything that changes either must come before it.
        body->setMinimumHeight(body->heightForWidth(textWidth));
        Kit::makeSecondary(body);
        texts->addWidget(body);
        rowLayout->addLayout(texts, 1);
        rows->addWidget(row);
    }
    // Takes up spare height below the last row, so that a short list stays at the top instead of
    // spreading its rows apart.
    rows->addStretch(1);
    // Called after the list has its layout and rows, because QScrollArea does not show a widget
    // whose layout is added later. The scroll area takes ownership of the list.
    scroll->setWidget(list);
    // The stretch of 1 gives the list the height that the heading and buttons leave, so a smaller
    // screen shortens the list and the buttons stay in view.
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    m_welcome = new QPushButton(QStringLiteral("Show Welcome Guide"), this);
    // A button with auto default would take over the Return key while it has the focus. With it
    // off here, Return stays with Done, which is made the default below.
    m_welcome->setAutoDefault(false);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setDefault(true);
    buttons->addWidget(m_welcome);
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    layout->addLayout(buttons);

    // Done closes through accept, the same way as the welcome button, so the result code does not
    // tell a caller which one was pressed; the signal does.
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_welcome, &QPushButton::clicked, this, [this] {
        // The help is hidden before the signal goes out, so a guide opened by a directly connected
        // slot does not appear while this dialog is still in front. If the dialog runs through
        // exec(), those slots run before exec() returns to its caller.
        accept();
        emit welcomeGuideRequested();
    });
}

} // namespace Tagsmith
