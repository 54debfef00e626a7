// TEMPORARY: commands of other subsystems that have not landed yet (see pending.cpp).
#pragma once
#include "document/body.h"
#include "document/bulletinfile.h"
#include "document/config.h"
#include "document/newbulletin.h"
#include "document/program.h"
namespace tk {
void SaveAndGenerate(Program& program);
void SaveBulletinAs(Program& program);
}  // namespace tk
