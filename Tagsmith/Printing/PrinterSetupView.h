#pragma once
// The Printer Setup sheet: pick the printer labels go to and whether it
// prints in colour, match a roll design to a known label stock, print a test
// page with no correction, and turn four lengths measured on it into the
// correction every later print to that printer gets.
//
// The sheet owns only what the user is typing (printer, preset, the four
// lengths, sideways, colour); the design, the chosen printer, the colour
// answers and the stored corrections belong to the model and its monitor.
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/Printing.h"

#include "Output/Calibration.h"
#include "Output/PrinterPreset.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QWidget>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QScrollArea;

namespace Tagsmith {

class PrinterStatusView;

// A small picture of the test page, fitted into 130 × 120 points.
class TestPagePicture : public QWidget {
    Q_OBJECT
public:
    explicit TestPagePicture(QWidget* parent = nullptr);

    void setPage(const VodudAde::CalibrationPage& page);
    const VodudAde::CalibrationPage& page() const { return m_page; }
    // Points of picture per point of page; 0 for a page without area.
    double factor() const;

    // The page as a grey bitmap at `scale` pixels per point; none when it
    // would have no pixels (or far too many).
    static std::optional<QImage> render(const VodudAde::CalibrationPage& page, double scale);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VodudAde::CalibrationPage m_page;
};

// One measurement: a number typed in the design's unit, shown with up to
// three decimals in the user's locale; empty (or not a number) is none.
class Measure : public QWidget {
    Q_OBJECT
public:
    explicit Measure(QWidget* parent = nullptr);

    // The unit and what a perfect print measures, in points.
    void setExpected(VodudAde::LengthUnit unit, double expected);
    std::optional<double> value() const { return m_value; }
    void setValue(std::optional<double> value);
    QLineEdit* field() const { return m_field; }

signals:
    void valueChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void read(const QString& text);
    void showValue();

    QLineEdit* m_field = nullptr;
    QLabel* m_symbol = nullptr;
    std::optional<double> m_value;
    VodudAde::LengthUnit m_unit = VodudAde::LengthUnit::inches;
    double m_expected = 0;
};

class PrinterSetupView : public QDialog {
    Q_OBJECT
public:
    enum class Length { left, top, width, height };

    explicit PrinterSetupView(BenchModel& model, QWidget* parent = nullptr);

    // The sheet's state.
    const QString& printer() const { return m_printer; }
    void setPrinter(const QString& name);
    const QString& preset() const { return m_preset; }
    void setPreset(const QString& id);
    std::optional<double> length(Length which) const { return m_lengths[int(which)]; }
    void setLength(Length which, std::optional<double> value);
    bool sideways() const { return m_sideways; }
    void setSideways(bool value);
    bool color() const { return m_color; }
    void setColor(bool value);

    // Operations.
    bool guessColor(const QString& name) const;
    QList<VodudAde::PrinterPreset::Brand> brandOrder() const;
    void applyPreset(const QString& id);
    std::optional<VodudAde::CalibrationPage::Measurements> measurements() const;
    std::optional<VodudAde::Calibration> measuredCalibration() const;
    QString lengthText(double points) const;
    // The sentence under the measurements; empty while a value is missing.
    QString measuredStatus() const;
    QString saveHelp() const;
    bool hasStoredFix() const;
    void printTestPage();
    void save();
    void removeFix();
    // Asks before removing the printer's correction.
    void confirmRemove();

    // Test pages go through this print environment instead of the
    // application's (tests answer the print dialog in code).
    void setPrintEnvironment(PrintEnvironment environment) { m_environment = std::move(environment); }

    // Widgets, for tests and the screenshot command.
    QComboBox* printerPicker() const { return m_printerPicker; }
    QCheckBox* colorToggle() const { return m_colorToggle; }
    QComboBox* labelsPicker() const { return m_labelsPicker; }
    QLabel* sheetLabels() const { return m_sheetLabels; }
    QLabel* savedNow() const { return m_savedNow; }
    QLabel* testText() const { return m_testText; }
    Measure* measure(Length which) const { return m_measures[int(which)]; }
    QCheckBox* sidewaysToggle() const { return m_sidewaysToggle; }
    QLabel* statusLine() const { return m_statusText; }
    TestPagePicture* picture() const { return m_picture; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* testButton() const { return m_test; }
    QMessageBox* confirmation() const { return m_confirmation; }
    PrinterStatusView* statusView() const { return m_statusView; }

private:
    QWidget* makeStepOne();
    QWidget* makeStepTwo();
    QWidget* makeStepThree();
    void refresh();
    void refreshPrinters();
    void refreshLabels();
    void refreshMeasures();
    VodudAde::LengthUnit unit() const;
    bool onSheet() const;

    BenchModel& m_model;
    QString m_printer;
    QString m_preset;
    std::array<std::optional<double>, 4> m_lengths;
    bool m_sideways = false;
    bool m_color = false;
    std::optional<PrintEnvironment> m_environment;

    PrinterStatusView* m_statusView = nullptr;
    QFormLayout* m_stepOneForm = nullptr;
    QComboBox* m_printerPicker = nullptr;
    QCheckBox* m_colorToggle = nullptr;
    QComboBox* m_labelsPicker = nullptr;
    QLabel* m_sheetLabels = nullptr;
    QLabel* m_savedNow = nullptr;
    TestPagePicture* m_picture = nullptr;
    QLabel* m_testText = nullptr;
    QPushButton* m_test = nullptr;
    std::array<Measure*, 4> m_measures{};
    QCheckBox* m_sidewaysToggle = nullptr;
    QLabel* m_stepThreeFooter = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    QMessageBox* m_confirmation = nullptr;
};

} // namespace Tagsmith
