#pragma once
// A content stream read for where things are drawn: follows the graphics
// state's matrix through `q`, `Q` and `cm` and hands every other operator on
// with its operands. Only the last six operands are kept (no operator
// followed takes more), saved states nest only so deep, and a stream past
// the PDF area's size limit isn't read.
#include <qpdf/QPDFObjectHandle.hh>

#include <QTransform>

#include <string>
#include <vector>

namespace VodudAde {

class MatrixWalk : public QPDFObjectHandle::ParserCallbacks {
public:
    // A `cm` whose operands aren't six numbers is passed over, or with
    // `strict`, ends the walk as not understood.
    MatrixWalk(const QTransform& ctm, std::size_t maxSavedStates, bool strict)
        : ctm_(ctm), maxSavedStates_(maxSavedStates), strict_(strict)
    {
    }

    void contentSize(std::size_t size) override;
    void handleObject(QPDFObjectHandle object) final;
    void handleEOF() override { complete_ = true; }

    // Read to its end, and not given up.
    bool complete() const { return complete_ && !gaveUp_; }

protected:
    // Before each operator, `q`, `Q` and `cm` among them: false ends the walk
    // as not understood (a count of operators past a limit).
    virtual bool another() { return true; }
    // Every operator but `q`, `Q` and `cm`, with the operands before it.
    virtual void handleOperator(const std::string& op, std::vector<QPDFObjectHandle>& operands) = 0;
    void giveUp();
    const QTransform& ctm() const { return ctm_; }

private:
    QTransform ctm_;
    std::size_t maxSavedStates_;
    bool strict_;
    std::vector<QTransform> saved_;
    std::vector<QPDFObjectHandle> operands_;
    bool complete_ = false;
    bool gaveUp_ = false;
};

} // namespace VodudAde
