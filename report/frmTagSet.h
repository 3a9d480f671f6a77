#pragma once
// The find window ("Find..."): which tags to look for, which tag to give, and a path test, over
// the files under one category or scan. FindAndTag does the work; the window keeps its choices
// for the whole run, since it is hidden rather than discarded after each use.

#include <QDialog>
#include <array>

#include "report/FindAndTag.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace orlunde {
class Btn;
}

namespace vl::report {

class ScanReport;

class frmTagSet : public QDialog
{
    Q_OBJECT
public:
    explicit frmTagSet(ScanReport& report, QWidget* parent = nullptr);

    // Opens for the entry at the tree position (the selected category or scan): the
    // information label names it and the window is shown modal over the program's windows.
    void ShowFor(int32_t position);

    // "&Find" and "&Close", as their buttons do.
    void Find();
    FindChoices Choices() const;

    QLabel* Information() const { return lblInfo_; }
    QRadioButton* CandidateOption(FindCandidates c) const { return candidates_[size_t(c)]; }
    // By the replacement's place in its group: Delete, Free, Lock.
    QRadioButton* ReplaceOption(int row) const { return replacements_[size_t(row)]; }
    QRadioButton* CriterionOption(FindCriterion c) const { return criteria_[size_t(c)]; }
    QLineEdit* MatchText() const { return txtMatch_; }
    orlunde::Btn* FindButton() const { return find_; }
    orlunde::Btn* CloseButton() const { return close_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScanReport& report_;
    int32_t scope_ = 0;
    QLabel* lblInfo_ = nullptr;
    std::array<QRadioButton*, 3> candidates_{};
    std::array<QRadioButton*, 3> replacements_{};
    std::array<QRadioButton*, 4> criteria_{};
    QLineEdit* txtMatch_ = nullptr;
    orlunde::Btn* find_ = nullptr;
    orlunde::Btn* close_ = nullptr;
};

} // namespace vl::report
