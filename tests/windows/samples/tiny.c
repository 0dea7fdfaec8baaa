/* The smallest program a sample installer needs: no C library, an entry that returns 0. */
int entry(void) { return 0; }
