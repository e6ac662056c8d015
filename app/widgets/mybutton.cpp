/*
 * Push button whose cursor becomes a pointing hand on hover and an arrow on leaving.
 */
#include "app/widgets/mybutton.h"

MyButton::MyButton(QWidget *parent) : QPushButton(parent) {}

MyButton::~MyButton() = default;

void MyButton::enterEvent(QEvent *)
{
    setCursor(Qt::PointingHandCursor);
}

void MyButton::leaveEvent(QEvent *)
{
    setCursor(Qt::ArrowCursor);
}
