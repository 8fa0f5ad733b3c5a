// The updater's choice among the servers the session library offers: test
// servers when they are switched on, then the province the user chose last
// (its own servers, or those of its region and network group), else a
// random one or none, when the user must be asked.
#pragma once

#include "server_list_record.h"
#include "win_types.h"

// The index of the chosen record; -1 when the user must choose, or when
// count is below 1. The service id is not looked at.
int FilterServerList(UINT serviceId, int count, const ServerListRecord* records, BOOL mustAsk);

// "ManuSelProvince" of HKEY_CURRENT_USER "Software\Pellune\Calvore\SubServers":
// the province the server dialog stored last (0 when none).
DWORD ReadChosenProvince();
void WriteChosenProvince(DWORD province);
