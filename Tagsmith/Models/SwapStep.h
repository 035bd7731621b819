#pragma once
// An undo step that swaps a model's state with the one it holds.
#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <utility>

namespace Tagsmith {

// Undo brings the recorded state back and keeps the replaced one for redo,
// and redo does the same the other way. The edit itself runs after the step
// registers, so the redo that pushing runs at once does nothing. `read` and
// `write` are the model's members that give and set the state.
template <typename Model, typename State, auto read, auto write>
class SwapStep : public QUndoCommand {
public:
    SwapStep(Model* model, State state, const QString& name)
        : QUndoCommand(name), m_model(model), m_other(std::move(state))
    {
    }
    void undo() override { swap(); }
    void redo() override
    {
        if (std::exchange(m_first, false))
            return;
        swap();
    }

private:
    void swap()
    {
        Model* model = m_model.data();
        if (!model)
            return;
        State current = (model->*read)();
        (model->*write)(m_other);
        m_other = std::move(current);
    }
    QPointer<Model> m_model;
    State m_other;
    bool m_first = true;
};

} // namespace Tagsmith
