#pragma once
// Printing a job that must reach a real printer: a document whose owner
// allows printing but forbids saving may be printed, never turned into a
// file through the print dialog.
//
// The engine does not touch the print system. The application wraps its
// printer and dialog in the two small interfaces below and hands them in.
#include <QString>
#include <functional>
#include <memory>

namespace VodudAde::ProtectedPrint {

enum class Outcome { printed, cancelled, notAPrinter, failed };

// Where a job would go, as the application's printer object reports it.
struct Destination {
    // The job is spooled (not held, previewed or saved).
    bool spool = false;
    // The printer writes the printing system's own format (not PDF).
    bool nativeFormat = false;
    // A file name set for the output ("print to file"); empty for a queue.
    QString outputFileName;
    // The queue the job goes to.
    QString printerName;
};

// The print settings of a job (the application's printer object).
class JobSettings {
public:
    virtual ~JobSettings() = default;
    // Asks that the job be spooled to the printing system.
    virtual void setSpool() = 0;
    virtual Destination destination() const = 0;
};

// A print operation made for one set of print settings.
class Operation {
public:
    virtual ~Operation() = default;
    virtual JobSettings& settings() = 0;
    virtual void setJobTitle(const QString& title) = 0;
    virtual void setShowsPrintPanel(bool shows) = 0;
    virtual void setShowsProgressPanel(bool shows) = 0;
    // Runs the job; true on success.
    virtual bool run() = 0;
};

using Ask = std::function<bool(JobSettings&)>;
using OperationFactory = std::function<std::unique_ptr<Operation>(JobSettings&)>;

// True only when a job with these settings goes to a print queue: spooled,
// in the printer's native format, to no output file, with a queue named.
bool goesToPrinter(const JobSettings& settings);
bool goesToPrinter(const Destination& destination);

// Spools, asks the user (the application's dialog), refuses anything that
// is not a real queue, then runs the operation with the given title.
// The destination is checked twice: after the dialog and on the
// operation's own settings, before it runs.
Outcome run(JobSettings& settings, const QString& title, const Ask& ask, const OperationFactory& operation);

} // namespace VodudAde::ProtectedPrint
