#pragma once

#include "app/widgets/myconmbobox.h"

// The list page's language box. Its list is laid out when it is opened, not
// at every font change while it is closed: each layout measures the last
// language's name, and measuring it loads that script's font, which the
// closed box never draws.
class LanguageBox : public MyConmboBox
{
public:
    explicit LanguageBox(QWidget *parent = nullptr);
    ~LanguageBox() override;

protected:
    void changeEvent(QEvent *event) override;
};
