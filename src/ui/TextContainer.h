#pragma once

#include <QLayout>
#include <QWidget>

// A container of wrapping texts that asks for what its layout asks for (and at least its
// minimum size), without laying the texts out at that width: the window lays them out at their
// final width, and any other width would shape them again.
template <typename Base> class TextContainer : public Base {
public:
    using Base::Base;

    QSize sizeHint() const override
    {
        return Base::layout()->sizeHint().expandedTo(Base::minimumSize());
    }
};
