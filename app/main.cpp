// The game executable. Filled in as the engine's modules land.
int main() { return 0; }
