/*
 * Keeps a pointer to a bench it does not own and posts a notice there for every print request.
 */
#include "Tagsmith/Envelopes/EnvelopeModel.h"

#include "Tagsmith/Editor/BenchModel.h"

namespace Tagsmith {

EnvelopeModel::EnvelopeModel(BenchModel& bench, QString supportFolder)
    : m_bench(&bench), m_supportFolder(std::move(supportFolder))
{
}

// Print and PDF requests get the same notice.
void EnvelopeModel::request(bool)
{
    m_bench->post(QStringLiteral("No envelopes to print"),
                  QStringLiteral("Import your card list first: from Contacts, a CSV or Excel file, or the "
                                 "Spreadsheet tab."));
}

} // namespace Tagsmith
