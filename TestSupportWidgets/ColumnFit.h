#pragma once
// Checks that a scrolling column shows every text it holds whole: nothing
// reaches past the viewport's right edge, a one-line text is no wider than
// its label, a wrapped text gets the height its lines need, and a button or
// a checkbox is as wide as its title.
#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace TagsmithTest {

// True once every wrapped text of the column has the height its lines need.
// Layouts hear of a new height one posted pass at a time, so on a busy
// machine a resize can take a while to settle; one that never settles is
// what expectColumnShowsEveryText reports.
inline bool columnWrapsSettled(const QScrollArea& column)
{
    for (QLabel* label : column.widget()->findChildren<QLabel*>())
        if (label->isVisibleTo(&column) && label->wordWrap() && !label->text().isEmpty()
            && label->heightForWidth(label->width()) > label->height())
            return false;
    return true;
}

inline void expectColumnShowsEveryText(const QScrollArea& column)
{
    const int viewport = column.viewport()->width();
    EXPECT_LE(column.widget()->width(), viewport);
    for (QWidget* child : column.widget()->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&column) || child->isWindow())
            continue;
        const std::string name = std::string(child->metaObject()->className()) + " "
                               + child->accessibleName().toStdString() + " " + child->objectName().toStdString();
        const int right = child->mapTo(column.viewport(), QPoint(child->width(), 0)).x();
        EXPECT_LE(right, viewport) << name;
        if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty()) {
            const std::string text = label->text().toStdString();
            if (label->wordWrap())
                EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "squashed: " << text;
            else
                EXPECT_LE(label->fontMetrics().size(0, label->text()).width(), label->contentsRect().width())
                    << "cut: " << text;
        } else if (auto* button = qobject_cast<QAbstractButton*>(child); button && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << "cut: " << button->text().toStdString();
        }
    }
}

} // namespace TagsmithTest
