/* The records of the SQL library's exported interface: the pool row that SQLAllocateMEID
   composes and the records the record queries fill (see sqllib.h), with the exported
   storage of each. Their fields, in this order and with these widths, are what callers
   compile against; a text field of width N holds at most N-1 characters and a terminator.
   Plain C; included by sqllib.h. */
#ifndef SQLLIB_SQLLIB_RECORDS_H
#define SQLLIB_SQLLIB_RECORDS_H

#ifdef __cplusplus
extern "C" {
#endif

#define SQLLIB_API __attribute__((visibility("default")))

/* The pool row SQLAllocateMEID composes before inserting it; after an allocation it holds
   the last row composed. Times are MM-DD-YYYY HH:MM:SS. */
typedef struct {
    char M_Project[32];
    char M_MEID[16];
    int M_MEIDStat;
    char M_AllocatedTime[30];
} MEIDTableRecord;
SQLLIB_API extern MEIDTableRecord MEIDtableField;

/* A work order of WorkOrders. */
typedef struct {
    char WO_ID[10];
    char WO_FactoryID[50];
    char WO_Model[20];
    char WO_Project[20];
    int WO_Platform;
    char WO_SWV[50];
    int WO_ROHS;
    char WO_Country[10];
    char WO_OrderID[50];
    char WO_Charger[50];
    char WO_Battery[50];
    float WO_BoxWeight;
    float WO_ItemWeight;
    char WO_Datetime[30];
    int WO_BoxCapacity;
    int WO_CountTotal;
    char WO_BoxIDPrefix[50];
    char WO_BoxIDNow[50];
    char WO_BoxIDStart[50];
    char WO_ItemColor[20];
    int WO_CountNow;
    int WO_BoxCount;
    char WO_BOM[50];
    char WO_HWV[50];
    char WO_SPC01[50];
    char WO_SPC02[50];
    char WO_SPC03[50];
    char WO_SPC04[50];
    /* The table has four SPC columns: these repeat them in turn (05 = 01, 06 = 02 ...). */
    char WO_SPC05[50];
    char WO_SPC06[50];
    char WO_SPC07[50];
    char WO_SPC08[50];
    char WO_SPC09[50];
    char WO_SPC10[50];
} WorkOrderRecord;

/* A production record of Project_<product>. M_BT_Flag comes from column MM_BT_Flag; the
   table has no M_FT_Datetime column, so that field is always the empty text. */
typedef struct {
    char M_SN[50];
    char M_SN_Datetime[30];
    char M_IMEIMEID[15];
    char M_IMEIMEID_Datetime[30];
    char M_NAL[15];
    char M_NAL_Datetime[30];
    int M_BT_Flag;
    char M_BT_Datetime[30];
    int M_FT_Flag;
    char M_FT_Datetime[30];
    char M_BIID[50];
    char M_BI_Datetime[30];
    char M_WOID[10];
    char M_PhoneNumber[25];
    char M_WapPassword[30];
    char M_BTAddr[20];
    char M_SMLFile[255];
    char M_SMLPASS[32];
    char M_ESN[12];
    char M_AKey[30];
    char M_ChargerSN[50];
    char M_BatterySN[50];
    char M_SPC1[50];
    char M_SPC2[50];
    char M_SPC3[50];
    char M_SPC4[50];
    char M_SPC5[50];
} ProjectRecord;

/* A pool row of MEIDBlock_<product>, field n from column n. M_MEID (text 15) holds the
   first fourteen characters of the stored MEID; M_WO comes from M_MO, M_BTAddr from
   M_BlueTooth. */
typedef struct {
    char M_Project[36];
    char M_WO[36];
    char M_MEID[15];
    int MEIDStat;
    char M_SN[20];
    char M_ESN[15];
    char M_AKEY[30];
    char M_NAL[16];
    char M_SPC1[10];
    char M_SPC2[10];
    char M_SPC3[10];
    char M_BTAddr[20];
    char M_PhoneNumber[20];
    char M_WAPPassword[30];
    char M_AllocatedTime[30];
    char M_ProductDate[30];
} MEIDBlockRecord;

/* A block record of BlockInfo. */
typedef struct {
    char M_WO[36];
    char M_Project[36];
    char M_StartMEID[16];
    char M_EndMEID[16];
    char M_StartSN[20];
    char M_EndSN[20];
    char M_AllocatedTime[30];
    int M_Quantity;
} MEIDBlockInfoRecord;

/* One record of each layout as storage for callers, zero at load; the library writes them
   only in the queries a caller passes them to. ProjectsStru, named after the Projects
   table, is never read or written by the library. */
SQLLIB_API extern WorkOrderRecord WorkOrderStru;
SQLLIB_API extern ProjectRecord ProjectStru;
SQLLIB_API extern MEIDBlockRecord MEIDBlockStru;
SQLLIB_API extern MEIDBlockInfoRecord MEIDBlockinfoStru;
SQLLIB_API extern char ProjectsStru[512];

#ifdef __cplusplus
}
#endif

#endif
