#include "intake/drop_intake.h"

// Placeholder until intake lands.
bool TakeDrop(IntakeWindow&, HDROP drop) {
    DragFinish(drop);
    return true;
}
