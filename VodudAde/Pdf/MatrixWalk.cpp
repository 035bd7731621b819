/*
 * Takes a content stream token by token: operands pile up until an operator arrives, which either
 * changes the matrix or goes to the subclass, and the operands are then dropped.
 */
#include "Pdf/MatrixWalk.h"

#include "Pdf/PdfObjects.h"

#include <QList>

namespace VodudAde {

void MatrixWalk::contentSize(std::size_t size)
{
    if (size > pdfStreamLimit)
        giveUp();
}

void MatrixWalk::giveUp()
{
    // Set before terminateParsing(), which leaves by throwing, so complete() stays false.
    gaveUp_ = true;
    terminateParsing();
}

void MatrixWalk::handleObject(QPDFObjectHandle object)
{
    if (gaveUp_)
        return;
    if (!object.isOperator()) {
        if (operands_.size() == 6)
            operands_.erase(operands_.begin());
        operands_.push_back(object);
        return;
    }
    if (!another())
        return giveUp();
    const std::string op = object.getOperatorValue();
    if (op == "q") {
        if (saved_.size() >= maxSavedStates_)
            return giveUp();
        saved_.push_back(ctm_);
    } else if (op == "Q") {
        // A `Q` with no matching `q` leaves the matrix as it is.
        if (!saved_.empty()) {
            ctm_ = saved_.back();
            saved_.pop_back();
        }
    } else if (op == "cm") {
        QList<double> m;
        if (operands_.size() == 6 || strict_) {
            for (const QPDFObjectHandle& operand : operands_) {
                if (const auto value = pdfNumber(operand))
                    m << *value;
            }
        }
        // The new matrix goes on the left, so it applies first: after a shift by 10, a scale by 2
        // takes x = 1 to 12.
        if (m.size() == 6)
            ctm_ = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]) * ctm_;
        else if (strict_)
            return giveUp();
    } else {
        handleOperator(op, operands_);
    }
    operands_.clear();
}

} // namespace VodudAde
