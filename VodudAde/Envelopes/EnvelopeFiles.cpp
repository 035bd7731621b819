/*
 * Supplies the message a decoder gives for data that isn't a JSON object.
 */
#include "Envelopes/EnvelopeFiles.h"

namespace VodudAde::EnvelopeFiles {

QString notJson()
{
    return QStringLiteral("It isn’t a JSON object.");
}

} // namespace VodudAde::EnvelopeFiles
