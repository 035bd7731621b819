#pragma once
// The help sheet: a fixed list of topics, each a symbol, a title and a
// paragraph, with buttons to reopen the welcome guide and to close.
#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;

namespace Tagsmith {

struct HelpTopic {
    QString symbol;
    QString title;
    QString body;
};

// The application's 22 help topics in display order, built once.
const QList<HelpTopic>& helpTopics();

class HelpView : public QDialog {
    Q_OBJECT
public:
    explicit HelpView(const QList<HelpTopic>& topics, QWidget* parent = nullptr);

    QPushButton* doneButton() const { return m_done; }
    QPushButton* welcomeButton() const { return m_welcome; }

signals:
    // "Show Welcome Guide": the sheet has already closed itself.
    void welcomeGuideRequested();

private:
    QPushButton* m_done = nullptr;
    QPushButton* m_welcome = nullptr;
};

} // namespace Tagsmith
