// Numbers of the templates, strings and icons in ResourceChs.dll and ResourceEnu.dll.
// Shared by the resource scripts (plain #defines, the resource compiler reads them)
// and by the code that loads them.
#pragma once

// The plain child dialog of the default-window module: no caption, no controls.
#define IDD_DEFAULT_WINDOW 262

// Test-only templates (9000-9099): never shown by the product.
#define IDD_FW_TEST 9001           // caption, a text, an edit field, OK, Cancel, an extra button
#define IDC_FW_TEST_TEXT 9002
#define IDC_FW_TEST_EDIT 9003
#define IDC_FW_TEST_EXTRA 9004     // its click ends the dialog with this id

// Test-only template of the Cx control library: one control of each kind.
#define IDD_CX_TEST 9010
#define IDC_CX_STATIC 9011
#define IDC_CX_GROUP 9012
#define IDC_CX_CHECK 9013
#define IDC_CX_RADIO 9014
#define IDC_CX_EDIT 9015
#define IDC_CX_BUTTON 9016
#define IDC_CX_DISABLED 9017
#define IDC_CX_MULTILINE 9018
#define IDC_CX_NUMBER 9020          // CxEdit, integer, with its spin (IDC_CX_NUMBER_SPIN)
#define IDC_CX_NUMBER_SPIN 9021
#define IDC_CX_PRICE 9022           // CxEdit, two decimals, with its spin (IDC_CX_PRICE_SPIN)
#define IDC_CX_PRICE_SPIN 9023
#define IDC_CX_EDIT_DISABLED 9024   // CxEdit, disabled
#define IDC_CX_COMBO 9025           // CxComboBox, drop-down
#define IDC_CX_BITMAP_WND 9026      // CxBitmapWnd, made at run time
