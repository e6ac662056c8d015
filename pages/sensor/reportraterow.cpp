/*
 * Keeps a face's report-rate buttons in one exclusive QButtonGroup and turns clicks on them into
 * writes to the mouse. A face calls setUp() with its buttons and its Face flags. Each named click
 * slot passes a fixed index to choose(). choose() writes the rate code, announces the Hz when the
 * face asks for it, stores m_rateIndex and emits SigHideModel with the rate's class.
 * setRateIndex() only shows a rate read from the mouse, and m_rateIndex is the rate a refused
 * write returns to.
 */
#include "pages/sensor/reportraterow.h"

#include "app/postmsg.h"
#include "app/widgets/buttonchoice.h"
#include "device/devicestate.h"
#include "device/recordvalues.h"
#include "device/setters.h"

#include <QAbstractButton>
#include <QButtonGroup>

using recordvalues::kReportRates;

ReportRateRow::ReportRateRow(QWidget *parent, int shownIndex) : QFrame(parent), m_rateIndex(shownIndex) {}

// Button ids equal positions in the array, so id i and kReportRates[i] name the same rate;
// rateGroup stays null until this runs.
void ReportRateRow::setUp(const Buttons &buttons, const Face &face)
{
    m_buttons = buttons;
    m_face = face;
    rateGroup = new QButtonGroup(this);
    rateGroup->setExclusive(true);
    for (int i = 0; i < kRateCount; ++i)
        rateGroup->addButton(buttons[size_t(i)], i);
}

int ReportRateRow::indexOfCode(int code)
{
    return recordvalues::reportRateIndexOfCode(code);
}

int ReportRateRow::codeOfIndex(int index)
{
    return index >= 0 && index < kRateCount ? kReportRates[index].code : 0;
}

int ReportRateRow::classOfLink(int linkCode)
{
    return recordvalues::rateClassOfLink(linkCode);
}

void ReportRateRow::setRateIndex(int index)
{
    // Stored before the range check, so rateIndex() returns even an out-of-range index such as -1
    // while the buttons keep their last choice.
    m_rateIndex = index;
    if (index < 0 || index >= kRateCount)
        return;
    showGroupChoice(rateGroup, index);
    if (m_face.announcesRate)
        emit PostMsg::instance()->SigAddReport(kReportRates[index].hz);
}

void ReportRateRow::setVisibleRates(int rateClass)
{
    if (rateClass < 0 || rateClass >= recordvalues::kRateClassCount)
        return;
    // Only the buttons from kFirstHighRate on change visibility; the lower rates stay as the form
    // left them.
    for (int i = 0; i < recordvalues::kHighRateCount; ++i)
        m_buttons[size_t(recordvalues::kFirstHighRate + i)]->setVisible(recordvalues::kHighRatesOffered[rateClass][i]);
}

void ReportRateRow::choose(int index, bool checked)
{
    if (!checked || !uiReady)
        return;
    // A refill shows the mouse's own rate; nothing of it goes back.
    if (m_face.holdsDuringRefill && sensorPageRefreshing)
        return;
    if (!setReportRate(kReportRates[index].code)) {
        // The mouse keeps its rate: show it again.
        showGroupChoice(rateGroup, m_rateIndex);
        if (m_face.announcesRate && m_rateIndex >= 0 && m_rateIndex < kRateCount)
            emit PostMsg::instance()->SigAddReport(kReportRates[m_rateIndex].hz);
        return;
    }
    if (m_face.announcesRate)
        emit PostMsg::instance()->SigAddReport(kReportRates[index].hz);
    m_rateIndex = index;
    // SigHideModel carries the chosen rate's class; Sensor::SlotHideModel shows the corded sensor
    // mode for class 1 and the recorded mode for class 0.
    emit PostMsg::instance()->SigHideModel(kReportRates[index].rateClass);
}

void ReportRateRow::on_Button125HZ_clicked(bool checked)
{
    choose(0, checked);
}
void ReportRateRow::on_Button250HZ_clicked(bool checked)
{
    choose(1, checked);
}
void ReportRateRow::on_Button500HZ_clicked(bool checked)
{
    choose(2, checked);
}
void ReportRateRow::on_Button1000HZ_clicked(bool checked)
{
    choose(3, checked);
}
void ReportRateRow::on_Button2000HZ_clicked(bool checked)
{
    choose(4, checked);
}
void ReportRateRow::on_Button4000HZ_clicked(bool checked)
{
    choose(5, checked);
}
void ReportRateRow::on_Button8000HZ_clicked(bool checked)
{
    choose(6, checked);
}
