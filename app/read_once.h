#pragma once

// zpv4120 --read-once: the window's single read of the 13 registers on COM1,
// without showing the window. Prints one row value per line; returns 0, or 1
// with the reason on stderr when COM1 cannot be opened or gives no reply.
int readRegistersOnce();
