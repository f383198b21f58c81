/*
 * Ties the box to its dialog template, adding no behaviour.
 */
#include "ui/about_dlg.h"

#include "res/resource.h"

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}
