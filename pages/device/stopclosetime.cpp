/*
 * Drop-down of sleep times that writes the chosen entry's code with setStopCloseTime. lastIndex
 * holds the entry the mouse last took, and a failed write returns the box to it.
 */
#include "pages/device/stopclosetime.h"
#include "ui_stopclosetime.h"

#include "app/widgets/look.h"
#include "device/advancedvalues.h"
#include "device/devicestate.h"
#include "device/pagelink.h"

#include <QListView>

StopCloseTime::StopCloseTime(QWidget *parent) : QFrame(parent), ui(new Ui::StopCloseTime)
{
    ui->setupUi(this);
    pictureDir = look::pictureDir(QStringLiteral("Light"));
    look::setSheet(ui->StopClose, look::comboSheet(pictureDir));
    auto *view = new QListView(ui->StopClose);
    ui->StopClose->setView(view);
    look::setSheet(view, look::comboListSheet());
}

StopCloseTime::~StopCloseTime() = default;

void StopCloseTime::setIndexSilently(int index)
{
    // Signals are held so that showing an index sends nothing. lastIndex follows, so a later
    // failed write returns to this entry.
    const bool was = ui->StopClose->blockSignals(true);
    ui->StopClose->setCurrentIndex(index);
    ui->StopClose->blockSignals(was);
    lastIndex = index;
}

void StopCloseTime::setItemTextAt(int index, const QString &text)
{
    ui->StopClose->setItemText(index, text);
}

int StopCloseTime::currentIndex() const
{
    return ui->StopClose->currentIndex();
}

void StopCloseTime::on_StopClose_activated(int index)
{
    if (!uiReady)
        return;
    const int code = advanced::sleepCodeAt(index);
    // An index without a code, or any choice made while the button page is refreshing, writes
    // nothing and leaves lastIndex as it was.
    if (code < 0 || buttonPageRefreshing)
        return;
    // lastIndex moves on only after a good write; on failure the box is set back to it.
    if (sendOrRestore(setStopCloseTime(code), ui->StopClose, &QComboBox::setCurrentIndex, lastIndex))
        lastIndex = index;
}
