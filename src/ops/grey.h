// GRAY and COLOR: conversion of a colour or mapped image to grey, and of a grey image to a mapped one.
#pragma once

#include <cstdint>

#include "core/command.h"

int cmd_gray(int argc, CommandArg* argv);
int cmd_color(int argc, CommandArg* argv);
