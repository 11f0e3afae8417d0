// Keeps the library non-empty until its first concern lands.
