/*
 * Lays out the main area as a splitter with a sidebar and a stack of tab pages, and keeps the
 * visible page in step with the model. The constructor fills both sides with placeholders first,
 * so setTabView and setSidebar have something to replace and can come later in either order. After
 * that the model's changed signal drives the view: a tab change leads to showTab, an import change
 * shows or hides an overlay floating over the stack. The model is held by reference and must
 * outlive the view.
 */
#include "Tagsmith/Shell/ContentView.h"

#include "Tagsmith/Kit/ScreenRoom.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Tagsmith {

using Tab = BenchModel::Tab;

// There is no default case, so a compiler can warn when a new tab is missing here. The envelopes
// case leaves the switch for the final return, which gives the function a value on every path;
// tabHelp and tabSymbol are built the same way.
QString ContentView::tabTitle(Tab tab)
{
    switch (tab) {
    case Tab::design: return QStringLiteral("Design");
    case Tab::data: return QStringLiteral("Spreadsheet");
    case Tab::preview: return QStringLiteral("Preview & Print");
    case Tab::shipping: return QStringLiteral("PDF to 4×6");
    case Tab::envelopes: break;
    }
    return QStringLiteral("Envelopes");
}

QString ContentView::tabHelp(Tab tab)
{
    switch (tab) {
    case Tab::design: return QStringLiteral("Choose a template and change what’s on the label");
    case Tab::data: return QStringLiteral("Fill labels from a spreadsheet, or print copies of one label");
    case Tab::preview: return QStringLiteral("See every label, then print or save a PDF");
    case Tab::shipping:
        return QStringLiteral("Turn a shipping label PDF (USPS, UPS, eBay, Etsy, Pirate Ship…) into a 4×6 label");
    case Tab::envelopes: break;
    }
    return QStringLiteral("Print envelopes for your card list, from Contacts or a spreadsheet, and track who got a card");
}

namespace {

QString tabSymbol(Tab tab)
{
    switch (tab) {
    case Tab::design: return QStringLiteral("tag");
    case Tab::data: return QStringLiteral("tablecells");
    case Tab::preview: return QStringLiteral("square.grid.2x2");
    case Tab::shipping: return QStringLiteral("shippingbox");
    case Tab::envelopes: break;
    }
    return QStringLiteral("envelope");
}

} // namespace

ContentView::ContentView(BenchModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    m_sidebar = emptySidebar();
    m_splitter->addWidget(m_sidebar);

    m_stack = new QStackedWidget(m_splitter);
    // Where the screen is smaller than the window's designed size, the tabs
    // take the room there is and their side panels and lists scroll.
    m_stack->setMinimumSize(Kit::leastSize({1000, 520}, {0, 0}, parent));
    // The pages must exist before the first showTab, which looks them up in m_tabs. They are
    // created without a parent, and addWidget hands them to the stack.
    for (Tab tab : BenchModel::allTabs()) {
        QWidget* view = emptyState(tab);
        m_tabs.insert(tab, view);
        m_stack->addWidget(view);
    }
    m_splitter->addWidget(m_stack);
    // With factors 0 and 1, extra window width goes to the stack while the sidebar keeps its own.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({230, 1010});

    m_overlay = new QFrame(m_stack);
    m_overlay->setObjectName(QStringLiteral("importingOverlay"));
    m_overlay->setAutoFillBackground(true);
    static_cast<QFrame*>(m_overlay)->setFrameShape(QFrame::StyledPanel);
    auto* overlayLayout = new QVBoxLayout(m_overlay);
    overlayLayout->setContentsMargins(24, 24, 24, 24);
    auto* spinner = new QProgressBar(m_overlay);
    // An empty range (0 to 0) makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(180);
    overlayLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    overlayLayout->addWidget(Kit::plainLabel(QStringLiteral("Reading the spreadsheet…"), m_overlay), 0, Qt::AlignHCenter);
    m_overlay->hide();
    // Installed after m_overlay is set, because eventFilter reaches it through placeOverlay.
    m_stack->installEventFilter(this);

    connect(&m_model, &BenchModel::changed, this, [this](BenchModel::Property property) {
        if (property == BenchModel::Property::tab)
            showTab();
        else if (property == BenchModel::Property::importing) {
            m_overlay->setVisible(m_model.importing());
            placeOverlay();
        }
    });
    showTab();
    // An import may already be running when the view is made, and no signal would report it then.
    m_overlay->setVisible(m_model.importing());
}

QWidget* ContentView::emptySidebar()
{
    auto* sidebar = new QWidget(m_splitter);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(200);
    sidebar->setMaximumWidth(320);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(16, 16, 16, 16);
    auto* heading = Kit::plainLabel(QStringLiteral("Templates"), sidebar);
    Kit::scaleFont(heading, 1.0, true);
    column->addWidget(heading);
    auto* note = Kit::plainLabel(QStringLiteral("The template list isn’t available in this version."), sidebar);
    note->setWordWrap(true);
    Kit::makeSecondary(note);
    column->addWidget(note);
    column->addStretch(1);
    return sidebar;
}

QWidget* ContentView::emptyState(Tab tab)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("empty-") + BenchModel::rawValue(tab));
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* symbol = Kit::plainLabel(page);
    symbol->setPixmap(SymbolImage::pixmap(tabSymbol(tab), 48, Kit::secondary(palette()), devicePixelRatioF()));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = Kit::plainLabel(tabTitle(tab), page);
    Kit::scaleFont(title, 1.4, true);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* help = Kit::plainLabel(tabHelp(tab), page);
    column->addWidget(help, 0, Qt::AlignHCenter);
    auto* note = Kit::plainLabel(QStringLiteral("This tab isn’t available in this version."), page);
    Kit::makeSecondary(note);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// Inserts the new page at the old one's index before removing the old one, so the tab order in the
// stack stays the same. Removing the current page makes the stack pick another, hence the closing
// showTab, which must come after m_tabs points to the new view.
void ContentView::setTabView(Tab tab, QWidget* view)
{
    QWidget* old = m_tabs.value(tab);
    const int index = m_stack->indexOf(old);
    m_stack->insertWidget(index, view);
    m_stack->removeWidget(old);
    old->deleteLater();
    m_tabs.insert(tab, view);
    showTab();
}

// The view must not already be a child of the splitter, since replaceWidget makes no replacement
// then. The old sidebar is no longer owned by the splitter afterwards and is deleted here.
void ContentView::setSidebar(QWidget* view)
{
    m_splitter->replaceWidget(0, view);
    m_sidebar->deleteLater();
    m_sidebar = view;
    view->setMinimumWidth(200);
    view->setMaximumWidth(320);
}

QWidget* ContentView::currentTabView() const
{
    return m_stack->currentWidget();
}

void ContentView::showTab()
{
    m_stack->setCurrentWidget(m_tabs.value(m_model.tab()));
    m_overlay->raise();
}

// The overlay is in no layout, so it is centred by hand: a 240 × 80 overlay in a 1000 × 520 stack
// lands at (380, 220).
void ContentView::placeOverlay()
{
    m_overlay->adjustSize();
    const QSize size = m_overlay->sizeHint();
    m_overlay->setGeometry(QRect(QPoint((m_stack->width() - size.width()) / 2, (m_stack->height() - size.height()) / 2),
                                 size));
    m_overlay->raise();
}

// Passes the event on after placing the overlay, so the stack still handles its own resize.
bool ContentView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stack && event->type() == QEvent::Resize)
        placeOverlay();
    return QWidget::eventFilter(watched, event);
}

} // namespace Tagsmith
