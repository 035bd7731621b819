/*
 * Takes a job from the dialog to the printer and stops with an outcome at the first step that is
 * refused.
 */
#include "Output/ProtectedPrint.h"

namespace VodudAde::ProtectedPrint {

bool goesToPrinter(const Destination& destination)
{
    return destination.spool && destination.nativeFormat && destination.outputFileName.isEmpty()
        && !destination.printerName.isEmpty();
}

bool goesToPrinter(const JobSettings& settings)
{
    return goesToPrinter(settings.destination());
}

Outcome run(JobSettings& settings, const QString& title, const Ask& ask, const OperationFactory& operation)
{
    settings.setSpool();
    // A missing dialog function counts as cancelled.
    if (!ask || !ask(settings))
        return Outcome::cancelled;
    if (!goesToPrinter(settings))
        return Outcome::notAPrinter;
    // Set again because the dialog was handed these settings and may have changed them.
    settings.setSpool();
    std::unique_ptr<Operation> job = operation ? operation(settings) : nullptr;
    if (!job)
        return Outcome::failed;
    if (!goesToPrinter(job->settings()))
        return Outcome::notAPrinter;
    job->setJobTitle(title);
    // A second panel could change the destination after the last check.
    job->setShowsPrintPanel(false);
    job->setShowsProgressPanel(true);
    return job->run() ? Outcome::printed : Outcome::failed;
}

} // namespace VodudAde::ProtectedPrint
