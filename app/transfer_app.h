// CTransferApp: the application; its only job is to run the main window modally.
#pragma once

#include "framework/win_app.h"

class CTransferApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
