/*
 * Registers the dialog's runtime class and runs the base dialog's initialisation.
 */
#include "plindor/plindor_dialog.h"

FW_IMPLEMENT_RUNTIME_CLASS(CPlindorDlg, CxDialog)

BOOL CPlindorDlg::OnInitDialog() {
  CxDialog::OnInitDialog();
  return TRUE;
}
