// Resource numbers of the program: dialog templates, their controls, and
// bitmaps. The templates and images themselves live in resources/.
#pragma once

// ---- Dialog templates
#define DLG_MAIN 100
#define DLG_PLAYERS 200
#define DLG_WARNING 300
#define DLG_NOTEBOOK 500
#define DLG_GENERAL 600
#define DLG_SONGLISTS 700
#define DLG_ABOUT 816
#define DLG_QUEUE 900

// ---- Main window (template 100)
#define PB_CLOSE 101
#define PB_SETTINGS 104
#define PB_STOP 110
#define PB_PREV 111
#define PB_DELETE 112
#define PB_OPEN 113
#define PB_NEXT 114
#define PB_PLAY 115
#define ID_INFOZONE 8002

// ---- Queue window (template 900)
#define RL_QUEUE 901

// ---- Settings notebook (template 500)
#define ID_NOTEBOOK 401
#define PB_NOTEBOOK_OK 207

// ---- General page (template 600)
#define GB_GENERAL 601
#define GB_MIXER 602
#define EF_MIXER 603
#define PB_MIXER_FIND 604
#define GB_QUEUING 605
#define RB_NO_QUEUING 606
#define RB_APPEND 607
#define RB_INSERT 608
#define CB_CONFIRM_DEL 609
#define CB_AUTOPLAY 800
#define CB_BMP_BG 802
#define CB_KEEP_QUEUE 610
#define CB_NOTIFY 611
#define GB_REPEAT 612
#define RB_REPEAT_OFF 613
#define RB_REPEAT_ALL 614
#define RB_REPEAT_ONE 615
#define CB_SHUFFLE 616
#define CB_KEEP_PLAYED 617

// ---- Players page (template 200)
#define GB_PLAYER_SETTINGS 201
#define ST_PARAMETERS 203
#define CB_START_MINIMIZED 205
#define GB_AUDIO_PLAYERS 206
#define LB_PLAYERS 209
#define PB_PLAYER_NEW 210
#define GB_EXTENSIONS 211
#define PB_PLAYER_CHANGE 212
#define PB_PLAYER_REMOVE 215
#define EF_EXTENSION 216
#define PB_EXT_ADD 217
#define PB_EXT_REMOVE 218
#define ST_ARROW_DOWN 219
#define ST_ARROW_RIGHT 220
#define LB_EXTENSIONS 221
#define EF_PARAMETERS 222

// ---- Warning dialog (template 300)
#define ST_WARN_LINE1 301
#define ST_WARN_LINE2 302
#define ST_WARN_PLAYER 303
#define PB_WARN_CONTINUE 304
#define ST_WARN_LINE3 306
#define ST_WARN_LINE4 307
#define PB_WARN_CANCEL 308

// ---- Song Lists page (template 700)
#define PB_SL_ADD 701
#define LB_SL_FILES 702
#define PB_SL_REMOVE 703
#define PB_SL_UP 704
#define PB_SL_DOWN 705
#define GB_SL_MOVE 706
#define GB_SL_FILES 707
#define ST_SL_FILES 708
#define GB_SL_LISTFILE 710
#define PB_SL_OPEN 711
#define PB_SL_SAVE 712
#define EF_SL_FILENAME 714
#define GB_SL_SONGLISTS 715

// ---- About page (template 816)
#define ST_ABOUT_TITLE 802
#define GB_ABOUT_MAIL 803
#define ST_ABOUT_BY 804
#define ST_ABOUT_VERSION 805   // also the author line, as the template has it
#define BMP_ABOUT_SPEAKER_R 807
#define BMP_ABOUT_SPEAKER_L 808
#define ST_ABOUT_COPYRIGHT 809
#define ST_ABOUT_RIGHTS 810
#define ST_ABOUT_ADDR1 811
#define ST_ABOUT_ADDR2 812
#define ST_ABOUT_ADDR3 813
#define ST_ABOUT_EMAIL 814
#define ST_ABOUT_EMAIL_LABEL 815

// ---- Bitmaps
#define BMP_SPEAKER_RIGHT 807
#define BMP_SPEAKER_LEFT 808
#define BMP_DELETE 8000
#define BMP_BACKGROUND 8001
#define BMP_COLON 8003
#define BMP_COLON_DIM 8004
#define BMP_QUE_SLASH 8005
#define BMP_LARGE_BLANK 8006
#define BMP_LARGE_9 8007       // large digit d is 8016 - d, for d 1 to 9
#define BMP_LARGE_1 8015
#define BMP_SMALL_BLANK 8016
#define BMP_SMALL_9 8017       // small digit d is 8026 - d, for d 1 to 9
#define BMP_SMALL_1 8025
#define BMP_PLAYING 8027
#define BMP_STOPPED 8028
#define BMP_SMALL_0 8029
#define BMP_LARGE_0 8030
#define BMP_STATUS_BLANK 8031
#define BMP_PAUSED 8032
#define BMP_OPEN 9000
#define BMP_POWER 9001
#define BMP_PLAY 9002
#define BMP_STOP 9004
#define BMP_PREV 9006
#define BMP_NEXT 9007
#define BMP_SETUP 9008
#define ICON_PROGRAM 1
