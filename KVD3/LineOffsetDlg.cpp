#include "KVD3/LineOffsetDlg.h"

#include "orq_utils/MessageSink.h"
#include "orq_utils/SurveyRange.h"

namespace ORQ {

namespace {

// The program's dialog; used on the UI thread only.
CLineOffsetDlg::Presenter &InstalledPresenter() {
    static CLineOffsetDlg::Presenter presenter;
    return presenter;
}

} // namespace

CLineOffsetDlg::CLineOffsetDlg() = default;

CLineOffsetDlg::~CLineOffsetDlg() = default;

int CLineOffsetDlg::DoModal() {
    // A copy: the presenter may install another one while it runs.
    const Presenter presenter = InstalledPresenter();
    if (!presenter)
        return IDCANCEL;
    return presenter(*this) == IDOK ? IDOK : IDCANCEL;
}

int CLineOffsetDlg::DoDataExchange(CStr &editText, bool saveAndValidate) {
    if (!saveAndValidate) {
        editText.Format("%.*g", 15, m_LineOffset);
        return 1;
    }
    double value = 0.0;
    const ETypedNumber read = ReadSurveyNumber(editText, value);
    if (read == TYPED_NOT_A_NUMBER) {
        ShowMessage(kNotANumber, MB_ICONWARNING);
        return 0;
    }
    if (read == TYPED_OUT_OF_RANGE || value < kMinOffset || value > kMaxOffset) {
        ShowMessage(kOutOfRange, MB_ICONWARNING);
        return 0;
    }
    // "-0" is an offset of 0, not one written "-0.000000".
    m_LineOffset = value == 0.0 ? 0.0 : value;
    return 1;
}

CLineOffsetDlg::Presenter CLineOffsetDlg::SetPresenter(Presenter presenter) {
    Presenter previous = std::move(InstalledPresenter());
    InstalledPresenter() = std::move(presenter);
    return previous;
}

} // namespace ORQ
