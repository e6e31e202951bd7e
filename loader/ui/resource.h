// Resource ids of Lumetra_EN, shared by Lumetra_EN.rc and the code.
#pragma once

#define IDC_STATIC -1
#define IDM_ABOUTBOX 0x0010
#define IDD_ABOUTBOX 100
#define IDD_LUMETRA_DIALOG 102
#define IDR_MAINFRAME 128
#define IDB_LOGO 137
#define IDB_LOGO_200 138  // the logo drawn at 200 %

#define IDC_COPYRIGHT 1000
#define IDC_APP_NAME 1001
#define IDC_VERSION 1002
#define IDC_GROUP_FILES 1003
#define IDC_HEADER_PATH 1004
#define IDC_CHOOSE_HEADER 1005
#define IDC_HEADER_STATUS 1006
#define IDC_IMAGE_STATUS 1007
#define IDC_IMAGE_PATH 1008
#define IDC_CHOOSE_IMAGE 1009
#define IDC_GROUP_LOADER 1010
#define IDC_UPLOAD_STATUS 1011
#define IDC_PROGRESS 1012
#define IDC_UPLOAD 1013
#define IDC_PERCENT 1014
