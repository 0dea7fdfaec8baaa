// The entry of the per-folder link checks (src/CMakeLists.txt): they are linked, never run.
int main() { return 0; }
