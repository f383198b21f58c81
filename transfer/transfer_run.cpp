#include "transfer/transfer_run.h"

// Placeholder until the engine lands.
TransferRun::~TransferRun() {}
void TransferRun::ExecutePressed() {}
void TransferRun::WaitForWorker() {}
BOOL TransferRun::Cancel() const { return std::atomic_ref<BOOL>(const_cast<BOOL&>(cancel)).load(); }
void TransferRun::SetCancel(BOOL value) { std::atomic_ref<BOOL>(cancel).store(value); }
UINT __cdecl TransferRun::TransferWorker(LPVOID) { return 0; }
void TransferRun::Work() {}
