#pragma once

// The program's settings key under the current user. Every setting of the
// program lives below it: the language ("Lang"), the controller link
// (exchange/link_settings.h) and the printed-card-number dialog's subkey
// "OverPrint".
constexpr char AppRegKey[] = "\\Software\\Kormeth\\VESKCfg2\\";
