// Emptying the system clipboard when the page asks for it.
#pragma once

// True when the clipboard was opened, emptied and closed again. False when another program holds
// it (nothing is touched) or when emptying or closing failed. `unused` is the flag that the client
// handler's operation passes along.
bool ClearClipboard(bool unused);
