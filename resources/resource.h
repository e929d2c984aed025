// Resource identifiers of Tarnix.dll.
#pragma once

// The registry scripts (type "REGISTRY") are numbered in the class table, resources/classes.txt.

// Dialog templates.
#define IDD_ABOUTBOX 102
#define IDD_ADDFREQUENCYRANGE 154
#define IDD_COMMPORTSETUP 201
#define IDD_BANDPLANEDITOR 202

// Controls of the About box (102).
#define IDC_ABOUT_CLOSE 201
#define IDC_ABOUT_TITLE 205
#define IDC_ABOUT_COPYRIGHT 206
#define IDC_ABOUT_VERSION 207
#define IDC_ABOUT_WEBLINK 208
#define IDC_ABOUT_MAILLINK 209

// The grid of the Band Plan Editor (202).
#define IDC_BANDPLAN_GRID 202

// Controls of the "Comm Port Setup" dialog.
#define IDC_PORTLIST 203
#define IDC_SHOWAVAILABLE 204
