// Resource ids of the program: dialog templates, controls, icon and strings.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_TRANSFER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_DESTINATION 1005
#define IDC_COPY 1006
#define IDC_EXECUTE 1007
#define IDC_BROWSE 1008
#define IDC_QUEUE_LIST 1012
#define IDC_SHRINK 1015
#define IDD_CHILD_DIALOG 1015
#define IDC_PROGRESS 1018
#define IDM_ABOUTBOX 0x0010
