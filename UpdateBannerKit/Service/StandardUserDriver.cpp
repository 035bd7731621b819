/*
 * Shows one updater dialog at a time and turns what the user does with it into a reply,
 * acknowledgement or cancellation. Each step that has something to show fills in texts, buttons
 * and a close action and hands them to present(), which replaces the dialog before it. A dialog
 * runs either the action of the button pressed or its close action. Download and extraction
 * progress open no dialog of their own: they move the bar of the one already showing, so the
 * matching started call has to come first.
 */
#include "UpdateBannerKit/Service/StandardUserDriver.h"

#include "UpdateBannerKit/UpdateBannerHost.h"
#include "UpdateBannerKit/UpdateBannerTexts.h"

#include "Core/Text.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace UpdateBannerKit {

namespace {

// A reply that acts only the first time.
template <typename F>
auto once(F f)
{
    // The flag is on the heap because std::function copies the lambda: the copies held by several
    // buttons and the close action must share one flag, or each could answer once.
    auto used = std::make_shared<bool>(false);
    return [f, used](auto&&... args) {
        if (*used)
            return;
        *used = true;
        // The flag is already set here, so a call that f itself leads back to is ignored too.
        f(args...);
    };
}

} // namespace

StandardUserDriver::StandardUserDriver(QString appName, QString currentVersion, QObject* parent)
    : QObject(parent), openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }), m_appName(std::move(appName)),
      m_currentVersion(std::move(currentVersion))
{
}

StandardUserDriver::~StandardUserDriver()
{
    // The dialog has no parent widget, so nothing else would delete it with the driver. If it was
    // closed and deleted before, the QPointer is null and this does nothing.
    delete m_window;
}

// Empty text or notes leave their widget out, so no blank row appears. The dialog is shown without
// exec(), so this returns at once and the user's answer arrives later through the button actions
// or onClose.
QDialog* StandardUserDriver::present(const QString& title, const QString& text, const QList<Button>& buttons,
    std::function<void()> onClose, const QString& notes, bool progress)
{
    if (m_window) {
        // Disconnecting before closing keeps the old window's onClose from running, since the
        // updater moved on and the user closed nothing. Without it, going from the checking window
        // to the offer would call the check's cancel function.
        QDialog* old = m_window;
        m_window = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    auto* dialog = new QDialog(nullptr, Qt::Dialog);
    dialog->setProperty(updaterWindowProperty, true);
    // Closing deletes the dialog and its progress bar once control is back in the event loop.
    // m_window and m_progress are QPointers, so they turn null then and later calls find nothing
    // to touch.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(bannerText(QStringLiteral("Software Update")));
    dialog->setMinimumWidth(420);
    auto* column = new QVBoxLayout(dialog);
    // Names and versions in these words come from the update feed.
    auto* heading = new QLabel(dialog);
    // QLabel guesses the format by default and would render markup found in the text; plain format
    // shows it as written.
    heading->setTextFormat(Qt::PlainText);
    heading->setText(VodudAde::Text::shownPlain(title, false));
    heading->setObjectName(QStringLiteral("title"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (!text.isEmpty()) {
        auto* body = new QLabel(dialog);
        body->setObjectName(QStringLiteral("text"));
        body->setTextFormat(Qt::PlainText);
        body->setText(VodudAde::Text::shownPlain(text));
        body->setWordWrap(true);
        column->addWidget(body);
    }
    if (!notes.isEmpty()) {
        auto* view = new QPlainTextEdit(notes, dialog);
        view->setObjectName(QStringLiteral("notes"));
        view->setReadOnly(true);
        view->setMinimumHeight(160);
        column->addWidget(view);
    }
    if (progress) {
        m_progress = new QProgressBar(dialog);
        // A range of 0 to 0 makes Qt draw a busy bar with no percentage, until a size or a
        // fraction is known.
        m_progress->setRange(0, 0);
        column->addWidget(m_progress);
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Shared by the buttons and the finished handler, and kept alive by their lambdas after this
    // function returns.
    auto handled = std::make_shared<bool>(false);
    for (const Button& b : buttons) {
        auto* button = new QPushButton(b.text, dialog);
        button->setDefault(b.isDefault);
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press
        // Cancel in a window that names no default button.
        button->setAutoDefault(b.isDefault);
        // The order matters: close() emits finished at once, so handled must be true before it or
        // onClose would run as well. The action comes last because it may lead to the next
        // present(). The dialog is only deleted later, so the captures stay valid while the action
        // runs.
        connect(button, &QPushButton::clicked, dialog, [dialog, handled, action = b.action] {
            *handled = true;
            dialog->close();
            if (action)
                action();
        });
        row->addWidget(button);
    }
    column->addLayout(row);
    // This covers the title bar's close button and Escape as well as close() called from code. The
    // receiver is this, which is what lets present() cut the connection with disconnect(this).
    connect(dialog, &QDialog::finished, this, [handled, onClose] {
        if (!*handled && onClose)
            onClose();
    });
    m_window = dialog;
    dialog->adjustSize();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void StandardUserDriver::updateFound(const UpdateItem& item, const UpdateState&, ReplyFunction reply)
{
    // The buttons and the close action hold copies of this one reply, so the updater hears a
    // single answer.
    auto answer = once([reply](UpdateReply r) { reply(r); });
    QString text = bannerText(QStringLiteral("%@ %@ is now available\u2014you have %@."),
        {m_appName, item.displayVersion, m_currentVersion});
    if (item.critical)
        text += u' ' + bannerText(QStringLiteral("This is an important update."));
    const QString notes = UpdateBannerLogic::notesText(item.notes, item.notesFormat);
    QList<Button> buttons;
    // A release that is only information has no Install or Skip button, and each way out of the
    // window replies dismiss. "Learn More" appears only if there is an address, the short notes
    // before the full ones; without one, OK becomes the default button.
    if (item.informationOnly) {
        const auto url = item.notesURL ? item.notesURL : item.fullNotesURL;
        if (url)
            buttons.append({bannerText(QStringLiteral("Learn More\u2026")), [this, answer, url] {
                                openUrl(*url);
                                answer(UpdateReply::dismiss);
                            }, true});
        buttons.append({bannerText(QStringLiteral("OK")), [answer] { answer(UpdateReply::dismiss); }, !url});
    } else {
        buttons.append({bannerText(QStringLiteral("Skip This Version")), [answer] { answer(UpdateReply::skip); }});
        buttons.append({bannerText(QStringLiteral("Remind Me Later")), [answer] { answer(UpdateReply::dismiss); }});
        buttons.append({bannerText(QStringLiteral("Install Update")), [answer] { answer(UpdateReply::install); }, true});
    }
    present(bannerText(QStringLiteral("A new version of %@ is available!"), {m_appName}), text, buttons,
        [answer] { answer(UpdateReply::dismiss); }, notes);
}

void StandardUserDriver::bringUpdateToFront()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
}

void StandardUserDriver::updateInstallationDismissed()
{
    // Unlike in present(), the finished connection stays, so onClose still runs and an open offer
    // is answered with dismiss. m_window is cleared first, so a window opened by that answer is
    // not mistaken for this one.
    if (m_window) {
        QDialog* old = m_window;
        m_window = nullptr;
        old->close();
    }
}

void StandardUserDriver::askPermission(std::function<void(bool)> reply)
{
    // Closing the window counts as no, so automatic checks are never turned on without a press of
    // the button for it.
    auto answer = once([reply](bool yes) { reply(yes); });
    present(bannerText(QStringLiteral("Check for updates automatically?")),
        bannerText(QStringLiteral("Should %@ check for updates on its own, about once a day? You can always check with Help "
                                  "\u2192 Check for Updates\u2026"),
            {m_appName}),
        {{bannerText(QStringLiteral("Don\u2019t Check")), [answer] { answer(false); }},
            {bannerText(QStringLiteral("Check Automatically")), [answer] { answer(true); }, true}},
        [answer] { answer(false); });
}

void StandardUserDriver::userCheckStarted(Cancellation cancel)
{
    // cancel is both the button's action and the close action; the handled flag in present() lets
    // just one of them run.
    present(bannerText(QStringLiteral("Checking for updates\u2026")), QString(),
        {{bannerText(QStringLiteral("Cancel")), cancel}}, cancel, QString(), true);
}

void StandardUserDriver::noUpdateFound(const QString&, Acknowledgement ack)
{
    present(bannerText(QStringLiteral("You\u2019re up to date!")),
        bannerText(QStringLiteral("%@ %@ is currently the newest version available."), {m_appName, m_currentVersion}),
        {{bannerText(QStringLiteral("OK")), ack, true}}, ack);
}

void StandardUserDriver::updaterFailed(const QString& error, Acknowledgement ack)
{
    present(bannerText(QStringLiteral("Update Error")), error, {{bannerText(QStringLiteral("OK")), ack, true}}, ack);
}

void StandardUserDriver::downloadStarted(Cancellation cancel)
{
    // Forgets the size of an earlier download, so progress reported before the new size is known
    // leaves the bar busy.
    m_expected = 0;
    present(bannerText(QStringLiteral("Downloading update\u2026")), QString(),
        {{bannerText(QStringLiteral("Cancel")), cancel}}, cancel, QString(), true);
}

void StandardUserDriver::downloadSizeKnown(quint64 expected)
{
    // The bar counts in thousandths, not bytes, because QProgressBar takes int values and a byte
    // count may not fit.
    m_expected = expected;
    if (m_progress)
        m_progress->setRange(0, 1000);
}

void StandardUserDriver::downloadProgressed(quint64 received)
{
    // Skipped while the size is unknown or zero, which also avoids dividing by zero. With 2097152
    // bytes expected and 524288 received the value is 250, a quarter of the bar. Receiving more
    // than expected stops at 1000.
    if (m_progress && m_expected > 0)
        m_progress->setValue(int(std::min<quint64>(1000, received * 1000 / m_expected)));
}

void StandardUserDriver::extractionStarted()
{
    // There is no button and no close action here: this step cannot be cancelled, and closing the
    // window reports nothing.
    present(bannerText(QStringLiteral("Checking the update\u2026")), QString(), {}, {}, QString(), true);
}

void StandardUserDriver::extractionProgressed(double progress)
{
    if (m_progress) {
        // The window opens with a busy bar, so the range is set before the value. A progress of
        // 0.25 becomes 250 of 1000.
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(progress * 1000));
    }
}

void StandardUserDriver::readyToInstall(const QString& savedPath, ReplyFunction reply)
{
    auto answer = once([reply](UpdateReply r) { reply(r); });
    // The text shows just the file name, not the folder path. In this window the install reply
    // stands for "Show in Folder"; closing it counts as dismiss.
    present(bannerText(QStringLiteral("The update is in your Downloads folder")),
        bannerText(QStringLiteral("The update was saved as \u201C%@\u201D. Build it as you built this copy."),
            {QFileInfo(savedPath).fileName()}),
        {{bannerText(QStringLiteral("Close")), [answer] { answer(UpdateReply::dismiss); }},
            {bannerText(QStringLiteral("Show in Folder")), [answer] { answer(UpdateReply::install); }, true}},
        [answer] { answer(UpdateReply::dismiss); });
}

} // namespace UpdateBannerKit
