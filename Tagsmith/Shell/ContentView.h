#pragma once
// The main window's content: a split view with the sidebar on the left and
// the current tab's content on the right, with the "Reading the
// spreadsheet…" overlay while an import runs. Tabs whose views are not part
// of this build show what they are for and that they are not available.
#include "Tagsmith/Models/BenchModel.h"

#include <QHash>
#include <QWidget>

class QSplitter;
class QStackedWidget;

namespace Tagsmith {

class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(BenchModel& model, QWidget* parent = nullptr);

    // The segment title and help of each tab.
    static QString tabTitle(BenchModel::Tab tab);
    static QString tabHelp(BenchModel::Tab tab);

    // Puts a tab's real view in place of its empty state (the view is reparented).
    void setTabView(BenchModel::Tab tab, QWidget* view);
    void setSidebar(QWidget* view);

    QWidget* currentTabView() const;
    QWidget* tabView(BenchModel::Tab tab) const { return m_tabs.value(tab); }
    QWidget* importingOverlay() const { return m_overlay; }
    QSplitter* splitter() const { return m_splitter; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* emptyState(BenchModel::Tab tab);
    QWidget* emptySidebar();
    void showTab();
    void placeOverlay();

    BenchModel& m_model;
    QSplitter* m_splitter = nullptr;
    QWidget* m_sidebar = nullptr;
    QStackedWidget* m_stack = nullptr;
    QHash<BenchModel::Tab, QWidget*> m_tabs;
    QWidget* m_overlay = nullptr;
};

} // namespace Tagsmith
