#pragma once

class Settings;
class SettingsLock;

// fretlaned --learn: the two learning steps of the window's Ctrl+L, from
// a terminal.

// With no copy running on the settings file: learns over an engine of its
// own, which sends nothing.
int LearnHere(Settings& settings);
// With a copy running on it (`lock` busy): asks that copy to learn.
int LearnThroughRunningCopy(Settings& settings, const SettingsLock& lock);
