#include "interface/ApiState.h"

CApiState& CApiState::GetInstance()
{
    static CApiState state;
    return state;
}

bool ZM_IsASystemUpdateRequired() { return CApiState::GetInstance().m_SystemUpdateRequired; }
