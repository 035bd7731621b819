#pragma once
// The first-run guide: a sheet with three steps (pick a printer, choose
// what you are making, read the tips and start). Skip and Start set the
// setting "welcomeSeen" so the guide does not open by itself again; Start
// also applies the chosen starter template and tab.
#include "Tagsmith/Models/BenchModel.h"
#include "Model/StarterChoice.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace Tagsmith {

class WelcomeView : public QDialog {
    Q_OBJECT
public:
    // `chooseTemplate` switches the design to a template as one undoable step.
    using ChooseTemplate = std::function<void(const VodudAde::LabelTemplate&)>;
    WelcomeView(BenchModel& model, ChooseTemplate chooseTemplate, QWidget* parent = nullptr);

    static constexpr const char* seenKey = "welcomeSeen";

    int step() const { return m_step; }
    VodudAde::StarterChoice making() const { return m_making; }
    void setMaking(VodudAde::StarterChoice choice);
    // Moves the choice along the declaration order, clamped to the ends.
    void moveChoice(int offset);

    void next();
    void back();
    void skip();
    void start();

    QPushButton* skipButton() const { return m_skip; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* mainButton() const { return m_main; }
    QLabel* counter() const { return m_counter; }
    QComboBox* printerPicker() const { return m_picker; }
    QScrollArea* choices() const { return m_choices; }

    void reject() override; // Escape: Skip

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makePrinterStep();
    QWidget* makeChoiceStep();
    QWidget* makeGoStep();
    void refreshPrinters();
    void refreshStep();
    void refreshGo();

    BenchModel& m_model;
    ChooseTemplate m_chooseTemplate;
    int m_step = 0;
    VodudAde::StarterChoice m_making = VodudAde::StarterChoice::priceTags;

    QLabel* m_counter = nullptr;
    QStackedWidget* m_steps = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_main = nullptr;
    QComboBox* m_picker = nullptr;
    QWidget* m_pickerRow = nullptr;
    QScrollArea* m_choices = nullptr;
    QList<QWidget*> m_cards;
    QLabel* m_goSymbol = nullptr;
    QLabel* m_goTitle = nullptr;
    QLabel* m_goNext = nullptr;
};

} // namespace Tagsmith
