// TEMPORARY: commands of other subsystems that have not landed yet (see pending.cpp).
#pragma once
#include "document/program.h"
namespace tk {
void LoadSettings(Program& program);
void NewBulletin(Program& program);
int LoadBulletin(Program& program, const std::string& fileName);
void SaveAndGenerate(Program& program);
void SaveBulletinAs(Program& program);
void ImportBody(Program& program);
}  // namespace tk
