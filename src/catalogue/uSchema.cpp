/*
 * Builds the list of field entries for each form from compact constant tables, and finds a form's
 * index by its name. Each form table is a list of Rows; a Row is either a literal entry (a
 * one-character type code followed by the caption) or a Run that names a shared block or a
 * rule-built sequence. AppendRows walks a table in order and hands each Run to AppendRun.
 * AppendRun expands the run either by recursing into another Row table or by generating entries
 * from month names, group members or numbered states. FormNames and kFormTables are parallel
 * arrays under the same form index, so a name found by FindFormIndex selects the table that
 * GetFormFields or FormFields expands. The lists are rebuilt on every call from the constant
 * tables, and nothing else is shared between calls.
 */
#include "catalogue/uSchema.h"

#include <span>

namespace ql {

// Position in this array is the form index used by kFormTables, GetFormFields, FormFields and
// FindFormIndex, so a name can only move together with its table in kFormTables. The 36 names here
// line up one to one with the 36 tables listed there. FindFormIndex matches names exactly and with
// case, so a caller must spell them as written here, e.g. "W-2C" and not "W-2c".
const std::array<std::string_view, kFormCount> FormNames = {
    "Clients",  "Sponsors",  "ALE Group", "1094",      "1095-B",   "1095-B CI",
    "1095-C",   "1095-C CI", "1098",      "1098-C",    "1098-E",   "1098-T",
    "1099-A",   "1099-B",    "1099-C",    "1099-CAP",  "1099-DIV", "1099-G",
    "1099-INT", "1099-K",    "1099-LTC",  "1099-MISC", "1099-OID", "1099-PATR",
    "1099-Q",   "1099-R",    "1099-S",    "1099-SA",   "3921",     "3922",
    "5498",     "5498-ESA",  "5498-SA",   "W-2",       "W-2C",     "W-2G",
};

namespace {

// Runs of entries that a form table names by one row: the blocks that several forms share
// and the runs built by a rule.
enum class Run : std::uint8_t {
    // Marks a Row that is a literal field entry. AppendRows tests for this value to choose between
    // copying entry and expanding a run, and AppendRun appends nothing for it.
    None,
    NameAndAddressBlock,
    // Expands kRecipientBlock: fourteen entries, the first seven of which come from the nested
    // name and address block.
    RecipientBlock,
    // Expands kClosingBlock: three entries.
    ClosingBlock,
    // Expands kCoverageMonthBlock: thirteen entries, the whole-year coverage first, then JAN to
    // DEC.
    CoverageMonthBlock,
    // Expands kTwoStateBlock: four entries, a state followed by its tax withheld, twice.
    TwoStateBlock,
    // Yields 100 entries in all, the plain name and its ID alternating, from "$State #1" and
    // "$State #1 ID" to "$State #50 ID".
    ClientStates,        // "State #n", "State #n ID" for n = 1..50
    // Uses "All 12 Months" as the whole-year name with k1094GroupMembers, so 13 periods times 5
    // members give 65 entries.
    PeriodGroups1094,    // five entries per period, whole year first
    // Uses "JAN-DEC" as the whole-year name with k1095CGroupMembers, so 13 periods times 3 members
    // give 39 entries.
    PeriodGroups1095C,   // three entries per period, whole year first
    // Has no whole-year group, so it yields twelve entries, from "cJAN payments" to "cDEC
    // payments".
    MonthPayments,       // one entry per month
    // Copied from kW2cPreviousValues exactly as written, 39 entries.
    W2cPreviousValues,   // the reported items of a W-2C as previously reported
    // Generated from kW2cPreviousValues by AppendW2cCorrectedValues, so it has the same 39 items
    // in the same order.
    W2cCorrectedValues,  // the same items as corrected
};

// One row of a form table: a field entry (type code followed by caption) or a run.
// Both constructors are implicit so that the tables read as plain lists.
struct Row {
    // Builds a field entry, and run keeps its default Run::None, which is how AppendRows tells the
    // two kinds of Row apart. The string must begin with its type code, so "cWages" is code 'c'
    // with caption "Wages".
    constexpr Row(const char* fieldEntry) : entry(fieldEntry) {}
    // Builds a run reference. Its entry stays empty, and AppendRows never reads entry for such a
    // Row.
    constexpr Row(Run namedRun) : run(namedRun) {}

    // Views a string literal, so it stays valid for the whole run of the program; it is empty for
    // a run Row.
    std::string_view entry;
    // Holds Run::None for every field entry; any other value means entry is ignored and the run's
    // entries are appended in its place.
    Run run = Run::None;
};

// ---- Shared blocks ----

constexpr Row kNameAndAddressBlock[] = {
    "$Name line 1", "$Name line 2", "$Street address line 1", "$Street address line 2", "$City",
    "$State",       "$Zip code",
};

// Names the name and address run as its first row, so expanding it goes from AppendRows to
// AppendRun and back into AppendRows. No run may lead back to this block, because the expansion
// has no guard against cycles.
constexpr Row kRecipientBlock[] = {
    Run::NameAndAddressBlock,
    "uUSPS Delivery Point",
    "IForeign address indicator",
    "$Foreign city, province, postal code",
    "TTIN Type",
    "NTaxpayer id",
    "$Name control",
    "$Account number",
};

// Ends a list wherever it is used.
constexpr Row kClosingBlock[] = {
    "IDo not print indicator",
    "$E-Mail address",
    "$Client ID",
};

// The 1095-B table and the shared CI table splice in this block whole, so adding or removing a
// month entry here shifts every later catalogue index in those forms.
constexpr Row kCoverageMonthBlock[] = {
    "IJAN-DEC coverage", "IJAN coverage", "IFEB coverage", "IMAR coverage", "IAPR coverage",
    "IMAY coverage",     "IJUN coverage", "IJUL coverage", "IAUG coverage", "ISEP coverage",
    "IOCT coverage",     "INOV coverage", "IDEC coverage",
};

// Directly followed by the closing block wherever it is used.
constexpr Row kTwoStateBlock[] = {
    "$State 1",
    "cState 1 tax withheld",
    "$State 2",
    "cState 2 tax withheld",
};

// ---- Rule-built runs ----

constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// One entry of a period group: the period's name followed by `suffix`, with type `code`.
struct GroupMember {
    // Type code written in front of the generated caption, in the same way as for a literal entry.
    char code;
    // Appended directly after the period's name, so each suffix carries its own leading space.
    std::string_view suffix;
};

// The order here is the order within each period, so the JAN group runs "IJAN Column (a) (Yes)",
// "IJAN Column (a) (No)", "wJAN Column (b)", "wJAN Column (c)", "IJAN Column (d)".
constexpr GroupMember k1094GroupMembers[] = {
    {'I', " Column (a) (Yes)"}, {'I', " Column (a) (No)"}, {'w', " Column (b)"},
    {'w', " Column (c)"},       {'I', " Column (d)"},
};

// Gives three entries per period; for the whole year they are "oJAN-DEC coverage code", "cJAN-DEC
// employee share" and "hJAN-DEC safe harbor code".
constexpr GroupMember k1095CGroupMembers[] = {
    {'o', " coverage code"},
    {'c', " employee share"},
    {'h', " safe harbor code"},
};

// Has a single member, so each month group is exactly one entry.
constexpr GroupMember kMonthPaymentMembers[] = {
    {'c', " payments"},
};

// Inclusive upper bound of the numbered states. With two entries per state it gives the 100
// entries of Run::ClientStates, catalogue indices 35-134 of "Clients".
constexpr int kClientStateCount = 50;

// ---- Form tables (comments give catalogue indices) ----

// "Clients" (form index 0), 135 fields.
constexpr Row kFormClients[] = {
    "$Client ID",                             // 0
    Run::NameAndAddressBlock,                 // 1-7
    "$Corporate name line 1",                 // 8
    "$Corporate name line 2",                 // 9
    "$Corporate street address 1",            // 10
    "$Corporate street address 2",            // 11
    "$Corporate city",                        // 12
    "$Corporate state",                       // 13
    "$Corporate Zip code",                    // 14
    "IReport Corporate to IRS indicator",     // 15
    "ICombined Federal/State indicator",      // 16
    "IFinal return indicator",                // 17
    "$Name control",                          // 18
    "TTIN Type",                              // 19
    "NTaxpayer id",                           // 20
    "eType of employer",                      // 21
    "kKind of employer",                      // 22
    "$Routing & Transit number",              // 23
    "$Telephone (XXX-XXX-XXXX)",              // 24
    "$Main contact",                          // 25
    "$Fax (XXX-XXX-XXXX)",                    // 26
    "$E-mail address",                        // 27
    "$Establishment number",                  // 28
    "$Other EIN used this year",              // 29
    "$ACA Contact First Name",                // 30
    "$ACA Contact Middle Initial",            // 31
    "$ACA Contact Last Name",                 // 32
    "$ACA Contact Suffix",                    // 33
    "$ACA Contact Telephone (XXX-XXX-XXXX)",  // 34
    Run::ClientStates,                        // 35-134
};

// "Sponsors" (form index 1), 15 fields.
constexpr Row kFormSponsors[] = {
    "$Sponsor ID",                 // 0
    "9EIN (enter as 9 digits)",    // 1
    Run::NameAndAddressBlock,      // 2-8
    "$Zip code extension",         // 9
    "IForeign address indicator",  // 10
    "$Foreign state or province",  // 11
    "$Foreign postal code",        // 12
    "$Foreign country code",       // 13
    "$Telephone (XXX-XXX-XXXX)",   // 14
};

// "ALE Group" (form index 2), 6 fields.
constexpr Row kFormAleGroup[] = {
    "$Client ID",               // 0
    "$Name line 1",             // 1
    "$Name line 2",             // 2
    "nEmployer id",             // 3
    "$Name control",            // 4
    "wAverage employee count",  // 5
};

// "1094" (form index 3), 72 fields.
constexpr Row kForm1094[] = {
    "$Client ID",                            // 0
    "IDesignated gov entity indicator",      // 1
    "IAuthoritative transmittal indicator",  // 2
    "wTotal forms filed by ALE member",      // 3
    "IMember of ALE group indicator",        // 4
    "IQualifying Offer Method indicator",    // 5
    "I98% Offer Method indicator",           // 6
    Run::PeriodGroups1094,                   // 7-71
};

// "1095-B" (form index 4), 39 fields.
constexpr Row kForm1095B[] = {
    "$Import ID",                       // 0
    "$File (Control) number",           // 1
    "$First name",                      // 2
    "$Middle initial",                  // 3
    "$Last name",                       // 4
    "$Suffix",                          // 5
    "$Name control",                    // 6
    "nSocial security number",          // 7
    "bDate of birth",                   // 8
    "$Street address line 1",           // 9
    "$Street address line 2",           // 10
    "$City",                            // 11
    "$State",                           // 12
    "$Zip code",                        // 13
    "$Zip code extension",              // 14
    "uUSPS Delivery Point",             // 15
    "IForeign address indicator",       // 16
    "$Foreign city",                    // 17
    "$Foreign state or province",       // 18
    "$Foreign postal code",             // 19
    "$Foreign country code",            // 20
    "OOrigin of Health Coverage Code",  // 21
    "$Sponsor ID",                      // 22
    Run::CoverageMonthBlock,            // 23-35
    Run::ClosingBlock,                  // 36-38
};

// "1095-B CI" (form index 5), 22 fields; "1095-C CI" (form index 7) has the same list.
constexpr Row kForm1095BCi[] = {
    "$Import ID",               // 0
    "$First name",              // 1
    "$Middle initial",          // 2
    "$Last name",               // 3
    "$Suffix",                  // 4
    "$Name control",            // 5
    "nSocial security number",  // 6
    "bDate of birth",           // 7
    Run::CoverageMonthBlock,    // 8-20
    "$Client ID",               // 21
};

// "1095-C" (form index 6), 65 fields.
constexpr Row kForm1095C[] = {
    "$Import ID",                        // 0
    "$File (Control) number",            // 1
    "$Employee ID",                      // 2
    "$First name",                       // 3
    "$Middle initial",                   // 4
    "$Last name",                        // 5
    "$Suffix",                           // 6
    "$Name control",                     // 7
    "nSocial security number",           // 8
    "$Street address line 1",            // 9
    "$Street address line 2",            // 10
    "$City",                             // 11
    "$State",                            // 12
    "$Zip code",                         // 13
    "$Zip code extension",               // 14
    "uUSPS Delivery Point",              // 15
    "IForeign address indicator",        // 16
    "$Foreign city",                     // 17
    "$Foreign state or province",        // 18
    "$Foreign postal code",              // 19
    "$Foreign country code",             // 20
    "pPlan Start Month",                 // 21
    "ISelf-insured coverage indicator",  // 22
    Run::PeriodGroups1095C,              // 23-61
    Run::ClosingBlock,                   // 62-64
};

// "1098" (form index 8), 41 fields.
constexpr Row kForm1098[] = {
    Run::NameAndAddressBlock,                                   // 0-6
    "uUSPS Delivery Point",                                     // 7
    "IForeign address indicator",                               // 8
    "$Foreign city, province, postal code",                     // 9
    "$Apartment number",                                        // 10
    "TTIN Type",                                                // 11
    "NTaxpayer id",                                             // 12
    "$Name control",                                            // 13
    "$Account number",                                          // 14
    "dOccupancy date (from)",                                   // 15
    "dOccupancy date (to)",                                     // 16
    "#Payer shares",                                            // 17
    "#Payer percentage of maintenance paid",                    // 18
    "cReal estate taxes",                                       // 19
    "cAmortization",                                            // 20
    "cCapital reserve fund",                                    // 21
    "cBox 1 - Mortgage interest received from payer",           // 22
    "cBox 2 - Outstanding mortgage principal as of 1/1/2019",   // 23
    "dBox 3 - Mortgage origination date",                       // 24
    "cBox 4 - Refund of overpaid interest",                     // 25
    "cBox 5 - Mortgage insurance premiums",                     // 26
    "cBox 6 - Points paid on purchase of principal residence",  // 27
    "IBox 7 - Property securing mortgage indicator",            // 28
    "$Box 8 - Address of property securing mortgage line 1",    // 29
    "$Box 8 - Address of property securing mortgage line 2",    // 30
    "$Box 8 - Address of property securing mortgage line 3",    // 31
    "$Box 8 - Address of property securing mortgage line 4",    // 32
    "$Box 8 - Address of property securing mortgage line 5",    // 33
    "wBox 9 - Number of properties securing the mortgage",      // 34
    "$Box 10 - Other line 1",                                   // 35
    "$Box 10 - Other line 2",                                   // 36
    "dBox 11 - Mortgage acquisition date",                      // 37
    Run::ClosingBlock,                                          // 38-40
};

// "1098-C" (form index 9), 32 fields.
constexpr Row kForm1098C[] = {
    Run::NameAndAddressBlock,                             // 0-6
    "uUSPS Delivery Point",                               // 7
    "IForeign address indicator",                         // 8
    "$Foreign city, province, postal code",               // 9
    "TTIN Type",                                          // 10
    "NTaxpayer id",                                       // 11
    "$Name control",                                      // 12
    "DDate of contribution",                              // 13
    "$Odometer mileage",                                  // 14
    "$Year",                                              // 15
    "$Make",                                              // 16
    "$Model",                                             // 17
    "$Vehicle ID number",                                 // 18
    "IBox 4a - Transaction indicator",                    // 19
    "dBox 4b - Date of sale",                             // 20
    "cBox 4c - Gross proceeds",                           // 21
    "IBox 5a - Transfer after improvements indicator",    // 22
    "IBox 5b - Transfer below FMV indicator",             // 23
    "$Box 5c - Description of improvements",              // 24
    "IBox 6a - Goods or services indicator",              // 25
    "cBox 6b - Value of goods and services",              // 26
    "IBox 6c - Intangible religious benefits indicator",  // 27
    "$Box 6c - Description of goods and services",        // 28
    "IBox 7 - Deduction $500 or less indicator",          // 29
    "IDo not print indicator",                            // 30
    "$Client ID",                                         // 31
};

// "1098-E" (form index 10), 19 fields.
constexpr Row kForm1098E[] = {
    Run::RecipientBlock,                         // 0-13
    "cBox 1 - Student loan interest received",   // 14
    "IBox 2 - Loan origination fees indicator",  // 15
    Run::ClosingBlock,                           // 16-18
};

// "1098-T" (form index 11), 26 fields.
constexpr Row kForm1098T[] = {
    Run::NameAndAddressBlock,                          // 0-6
    "uUSPS Delivery Point",                            // 7
    "IForeign address indicator",                      // 8
    "$Foreign city, province, postal code",            // 9
    "TTIN Type",                                       // 10
    "NTaxpayer id",                                    // 11
    "IStudent TIN Indicator",                          // 12
    "$Name control",                                   // 13
    "$Service Provider (Account)",                     // 14
    "cBox 1 - Payments received",                      // 15
    "cBox 4 - Prior year adjustments",                 // 16
    "cBox 5 - Scholarships or grants",                 // 17
    "cBox 6 - Adjustments to scholarships or grants",  // 18
    "IBox 7 - Academic period indicator",              // 19
    "IBox 8 - Half-time student indicator",            // 20
    "IBox 9 - Graduate student indicator",             // 21
    "cBox 10 - Reimbursements/Refunds",                // 22
    Run::ClosingBlock,                                 // 23-25
};

// "1099-A" (form index 12), 23 fields.
constexpr Row kForm1099A[] = {
    Run::RecipientBlock,                  // 0-13
    "DDate of lender's acquisition",      // 14
    "IBox 5 - Liability indicator",       // 15
    "$Description of property line 1",    // 16
    "$Description of property line 2",    // 17
    "cBalance of principal outstanding",  // 18
    "cFMV of property",                   // 19
    Run::ClosingBlock,                    // 20-22
};

// "1099-B" (form index 13), 49 fields.
constexpr Row kForm1099B[] = {
    Run::RecipientBlock,                      // 0-13
    "$CFSP Reporting State",                  // 14
    "I2nd TIN indicator",                     // 15
    "$CUSIP number",                          // 16
    "IFATCA filing requirement indicator",    // 17
    "$Form 8949 checkbox",                    // 18
    "$Description of property",               // 19
    "dDate acquired",                         // 20
    "dDate sold or disposed",                 // 21
    "CProceeds",                              // 22
    "cCost or other basis",                   // 23
    "cAccrued market discount",               // 24
    "cWash sale loss disallowed",             // 25
    "IShort-term indicator",                  // 26
    "ILong-term indicator",                   // 27
    "IOrdinary indicator",                    // 28
    "IProceeds from Collectibles indicator",  // 29
    "IProceeds from QOF indicator",           // 30
    "cFederal income tax withheld",           // 31
    "INoncovered security indicator",         // 32
    "IGross proceeds indicator",              // 33
    "INet proceeds indicator",                // 34
    "ILoss not allowed indicator",            // 35
    "CP/L realized in 2019",                  // 36
    "CUnrealized P/L - 12/31/2018",           // 37
    "CUnrealized P/L - 12/31/2019",           // 38
    "CAggregate P/L",                         // 39
    "IBasis reported to IRS indicator",       // 40
    "cBartering",                             // 41
    Run::TwoStateBlock,                       // 42-45
    Run::ClosingBlock,                        // 46-48
};

// "1099-C" (form index 14), 26 fields.
constexpr Row kForm1099C[] = {
    Run::RecipientBlock,             // 0-13
    "DEvent Date",                   // 14
    "cAmount of debt discharged",    // 15
    "cInterest",                     // 16
    "$Description line 1",           // 17
    "$Description line 2",           // 18
    "$Description line 3",           // 19
    "IPersonally liable indicator",  // 20
    "EEvent Code",                   // 21
    "cFMV of property",              // 22
    Run::ClosingBlock,               // 23-25
};

// "1099-CAP" (form index 15), 21 fields.
constexpr Row kForm1099Cap[] = {
    Run::RecipientBlock,            // 0-13
    "DDate of sale or exchange",    // 14
    "cAggregate amount received",   // 15
    "wNumber of shares exchanged",  // 16
    "$Classes of stock exchanged",  // 17
    Run::ClosingBlock,              // 18-20
};

// "1099-DIV" (form index 16), 40 fields.
constexpr Row kForm1099Div[] = {
    Run::RecipientBlock,                                    // 0-13
    "$CFSP Reporting State",                                // 14
    "I2nd TIN indicator",                                   // 15
    "IFATCA filing requirement indicator",                  // 16
    "cTotal ordinary dividends",                            // 17
    "cQualified dividends",                                 // 18
    "cTotal capital gain distributions",                    // 19
    "cUnrecaptured Section 1250 gain",                      // 20
    "cSection 1202 gain",                                   // 21
    "cCollectibles (28%) gain",                             // 22
    "cNondividend distributions",                           // 23
    "cFederal income tax withheld",                         // 24
    "cSection 199A dividends",                              // 25
    "cInvestment expenses",                                 // 26
    "cForeign tax paid",                                    // 27
    "$Foreign country or US possession",                    // 28
    "cCash liquidation distributions",                      // 29
    "cNoncash liquidation distributions",                   // 30
    "cExempt-interest dividends",                           // 31
    "cSpecified private activity bond interest dividends",  // 32
    Run::TwoStateBlock,                                     // 33-36
    Run::ClosingBlock,                                      // 37-39
};

// "1099-G" (form index 17), 32 fields.
constexpr Row kForm1099G[] = {
    Run::RecipientBlock,                                   // 0-13
    "$CFSP Reporting State",                               // 14
    "I2nd TIN indicator",                                  // 15
    "cUnemployment compensation",                          // 16
    "cState or local income tax refunds or credits",       // 17
    "$Tax year for which refunds or credits were issued",  // 18
    "cFederal income tax withheld",                        // 19
    "cRTAA payments",                                      // 20
    "cTaxable grants",                                     // 21
    "cAgriculture payments",                               // 22
    "ITrade or business income indicator",                 // 23
    "cMarket gain",                                        // 24
    Run::TwoStateBlock,                                    // 25-28
    Run::ClosingBlock,                                     // 29-31
};

// "1099-INT" (form index 18), 38 fields.
constexpr Row kForm1099Int[] = {
    Run::RecipientBlock,                                       // 0-13
    "$CFSP Reporting State",                                   // 14
    "I2nd TIN indicator",                                      // 15
    "IFATCA filing requirement indicator",                     // 16
    "cInterest income",                                        // 17
    "cEarly withdrawal penalty",                               // 18
    "cInterest on US Savings Bonds and Treasury obligations",  // 19
    "cFederal income tax withheld",                            // 20
    "cInvestment expenses",                                    // 21
    "cForeign tax paid",                                       // 22
    "$Foreign country or US possession",                       // 23
    "cTax-exempt interest",                                    // 24
    "cSpecified private activity bond interest",               // 25
    "cMarket discount",                                        // 26
    "cBond premium",                                           // 27
    "cBond premium on Treasury obligations",                   // 28
    "cBond premium on tax-exempt bond",                        // 29
    "$Tax-exempt bond CUSIP number",                           // 30
    Run::TwoStateBlock,                                        // 31-34
    Run::ClosingBlock,                                         // 35-37
};

// "1099-K" (form index 19), 44 fields.
constexpr Row kForm1099K[] = {
    Run::RecipientBlock,                            // 0-13
    "$CFSP Reporting State",                        // 14
    "I2nd TIN indicator",                           // 15
    "$PSE name",                                    // 16
    "$PSE phone (XXX-XXX-XXXX)",                    // 17
    "IPayment card transactions indicator",         // 18
    "IThird party network transactions indicator",  // 19
    "$Merchant category code",                      // 20
    "wNumber of payment transactions",              // 21
    "cGross amount",                                // 22
    "cCard not present transactions",               // 23
    Run::MonthPayments,                             // 24-35
    "cFederal income tax withheld",                 // 36
    Run::TwoStateBlock,                             // 37-40
    Run::ClosingBlock,                              // 41-43
};

// "1099-LTC" (form index 20), 32 fields.
constexpr Row kForm1099Ltc[] = {
    "$Policyholder's name line 1",                                // 0
    "$Policyholder's name line 2",                                // 1
    "$Policyholder's street address line 1",                      // 2
    "$Policyholder's street address line 2",                      // 3
    "$Policyholder's city",                                       // 4
    "$Policyholder's state",                                      // 5
    "$Policyholder's Zip code",                                   // 6
    "uUSPS Delivery Point",                                       // 7
    "IForeign address indicator",                                 // 8
    "$Policyholder's foreign city, province, postal code, etc.",  // 9
    "TPolicyholder's TIN Type",                                   // 10
    "NPolicyholder's taxpayer ID",                                // 11
    "$Name control",                                              // 12
    "$Account number",                                            // 13
    "cGross long-term care benefits",                             // 14
    "cAccelerated death benefits",                                // 15
    "$Type of payment (1=Per diem, 2=Reimbursed)",                // 16
    "IQualified contract indicator",                              // 17
    "nInsured's taxpayer ID",                                     // 18
    "$Insured's name line 1",                                     // 19
    "$Insured's name line 2",                                     // 20
    "$Insured's street address line 1",                           // 21
    "$Insured's street address line 2",                           // 22
    "$Insured's city",                                            // 23
    "$Insured's state",                                           // 24
    "$Insured's Zip code",                                        // 25
    "$Insured's foreign city, province, postal code, etc.",       // 26
    "$Illness indicator (1=Chronic, 2=Terminal)",                 // 27
    "dDate certified",                                            // 28
    Run::ClosingBlock,                                            // 29-31
};

// "1099-MISC" (form index 21), 40 fields.
constexpr Row kForm1099Misc[] = {
    Run::RecipientBlock,                     // 0-13
    "$CFSP Reporting State",                 // 14
    "IDirect sales indicator",               // 15
    "I2nd TIN indicator",                    // 16
    "IFATCA filing requirement indicator",   // 17
    "cRents",                                // 18
    "cRoyalties",                            // 19
    "cOther income",                         // 20
    "cFederal income tax withheld",          // 21
    "cFishing boat proceeds",                // 22
    "cMedical and health care",              // 23
    "cNonemployee compensation",             // 24
    "cSubstitute payments",                  // 25
    "cCrop insurance proceeds",              // 26
    "cExcessive golden parachute payments",  // 27
    "cGross proceeds paid to an attorney",   // 28
    "cSection 409A deferrals",               // 29
    "cSection 409A income",                  // 30
    "$State 1",                              // 31
    "cState 1 income",                       // 32
    "cState 1 tax withheld",                 // 33
    "$State 2",                              // 34
    "cState 2 income",                       // 35
    "cState 2 tax withheld",                 // 36
    Run::ClosingBlock,                       // 37-39
};

// "1099-OID" (form index 22), 36 fields.
constexpr Row kForm1099Oid[] = {
    Run::RecipientBlock,                    // 0-13
    "$CFSP Reporting State",                // 14
    "$Description line 1",                  // 15
    "$Description line 2",                  // 16
    "I2nd TIN indicator",                   // 17
    "IFATCA filing requirement indicator",  // 18
    "cOID for 2019",                        // 19
    "cOther periodic interest",             // 20
    "cEarly withdrawal penalty",            // 21
    "cFederal income tax withheld",         // 22
    "cMarket discount",                     // 23
    "cAcquisition premium",                 // 24
    "COID on US Treasury obligations",      // 25
    "cInvestment expenses",                 // 26
    "cBond premium",                        // 27
    "cTax-exempt OID",                      // 28
    Run::TwoStateBlock,                     // 29-32
    Run::ClosingBlock,                      // 33-35
};

// "1099-PATR" (form index 23), 31 fields.
constexpr Row kForm1099Patr[] = {
    Run::RecipientBlock,                                           // 0-13
    "$CFSP Reporting State",                                       // 14
    "I2nd TIN indicator",                                          // 15
    "cPatronage dividends",                                        // 16
    "cNonpatronage distributions",                                 // 17
    "cPer-unit retain allocations",                                // 18
    "cFederal income tax withheld",                                // 19
    "cRedemption of nonqualified notices and retain allocations",  // 20
    "cDomestic production activities deduction",                   // 21
    "cQualified payments",                                         // 22
    "cInvestment credit",                                          // 23
    "cWork opportunity credit",                                    // 24
    "cPatron's AMT adjustment",                                    // 25
    "cBox 11 amount",                                              // 26
    "$Box 11 type",                                                // 27
    Run::ClosingBlock,                                             // 28-30
};

// "1099-Q" (form index 24), 27 fields.
constexpr Row kForm1099Q[] = {
    Run::RecipientBlock,                                               // 0-13
    "cBox 1 - Gross distribution",                                     // 14
    "CBox 2 - Earnings",                                               // 15
    "cBox 3 - Basis",                                                  // 16
    "IBox 4 - Trustee-to-trustee transfer indicator",                  // 17
    "IBox 5 - Private indicator",                                      // 18
    "IBox 5 - State indicator",                                        // 19
    "IBox 5 - Coverdell ESA indicator",                                // 20
    "IBox 6 - Recipient is NOT the designated beneficiary indicator",  // 21
    "cFMV of the Coverdell ESA as of 12/31/2019",                      // 22
    "$Distribution code",                                              // 23
    Run::ClosingBlock,                                                 // 24-26
};

// "1099-R" (form index 25), 48 fields.
constexpr Row kForm1099R[] = {
    Run::RecipientBlock,                            // 0-13
    "dDate of payment",                             // 14
    "$CFSP Reporting State",                        // 15
    "IIRA/SEP/SIMPLE indicator",                    // 16
    "$Distribution code",                           // 17
    "ITaxable amount not determined indicator",     // 18
    "ITotal distribution indicator",                // 19
    "cGross distribution",                          // 20
    "cTaxable amount",                              // 21
    "cCapital gain",                                // 22
    "cFederal income tax withheld",                 // 23
    "cEmployee contributions",                      // 24
    "cNet unrealized appreciation",                 // 25
    "cOther amount",                                // 26
    "#Other %",                                     // 27
    "#Your percentage of total distribution",       // 28
    "cTotal employee contributions",                // 29
    "cAmount allocable to IRR within 5 years",      // 30
    "yFirst year of designated Roth contribution",  // 31
    "IFATCA filing requirement indicator",          // 32
    "$State 1",                                     // 33
    "cState 1 tax withheld",                        // 34
    "cState 1 distribution",                        // 35
    "cLocality 1 tax withheld",                     // 36
    "cLocality 1 distribution",                     // 37
    "$Name of locality 1",                          // 38
    "$State 2",                                     // 39
    "cState 2 tax withheld",                        // 40
    "cState 2 distribution",                        // 41
    "cLocality 2 tax withheld",                     // 42
    "cLocality 2 distribution",                     // 43
    "$Name of locality 2",                          // 44
    Run::ClosingBlock,                              // 45-47
};

// "1099-S" (form index 26), 26 fields.
constexpr Row kForm1099S[] = {
    Run::RecipientBlock,                 // 0-13
    "DClosing date",                     // 14
    "IProperty or services indicator",   // 15
    "$Description of property line 1",   // 16
    "$Description of property line 2",   // 17
    "$Description of property line 3",   // 18
    "$Description of property line 4",   // 19
    "cGross proceeds",                   // 20
    "IForeign transferor indicator",     // 21
    "cBuyer's part of real estate tax",  // 22
    Run::ClosingBlock,                   // 23-25
};

// "1099-SA" (form index 27), 24 fields.
constexpr Row kForm1099Sa[] = {
    Run::RecipientBlock,                  // 0-13
    "cGross distribution",                // 14
    "cEarnings on excess contributions",  // 15
    "$Distribution code",                 // 16
    "cFMV on date of death",              // 17
    "IBox 5 - HSA indicator",             // 18
    "IBox 5 - Archer MSA indicator",      // 19
    "IBox 5 - MA MSA indicator",          // 20
    Run::ClosingBlock,                    // 21-23
};

// "3921" (form index 28), 26 fields.
constexpr Row kForm3921[] = {
    Run::RecipientBlock,          // 0-13
    "dDate option granted",       // 14
    "dDate option exercised",     // 15
    "cPrice per share",           // 16
    "cFMV per share",             // 17
    "#Number of shares",          // 18
    "$Other information line 1",  // 19
    "$Other information line 2",  // 20
    "$Other information line 3",  // 21
    "$Other information line 4",  // 22
    Run::ClosingBlock,            // 23-25
};

// "3922" (form index 29), 25 fields.
constexpr Row kForm3922[] = {
    Run::RecipientBlock,                     // 0-13
    "dDate option granted",                  // 14
    "dDate option exercised",                // 15
    "cFMV per share on grant date",          // 16
    "cFMV per share on exercise date",       // 17
    "cExercise price paid per share",        // 18
    "#Number of shares transferred",         // 19
    "dDate legal title transferred",         // 20
    "cExercise price per share determined",  // 21
    Run::ClosingBlock,                       // 22-24
};

// "5498" (form index 30), 41 fields.
constexpr Row kForm5498[] = {
    Run::RecipientBlock,                           // 0-13
    "$CFSP Reporting State",                       // 14
    "cBox 1 - IRA contributions",                  // 15
    "cBox 2 - Rollover contributions",             // 16
    "cBox 3 - Roth IRA conversion amount",         // 17
    "cBox 4 - Recharacterized contributions",      // 18
    "cBox 5 - FMV of account",                     // 19
    "cBox 6 - Life insurance cost",                // 20
    "IBox 7 - IRA Indicator",                      // 21
    "IBox 7 - SEP Indicator",                      // 22
    "IBox 7 - SIMPLE Indicator",                   // 23
    "IBox 7 - Roth IRA Indicator",                 // 24
    "cBox 8 - SEP contributions",                  // 25
    "cBox 9 - SIMPLE contributions",               // 26
    "cBox 10 - Roth IRA contributions",            // 27
    "IBox 11 - RMD Indicator for 2020",            // 28
    "dBox 12a - RMD date",                         // 29
    "cBox 12b - RMD amount",                       // 30
    "cBox 13a - Postponed contribution",           // 31
    "yBox 13b - Year",                             // 32
    "$Box 13c - Code",                             // 33
    "cBox 14a - Repayments",                       // 34
    "$Box 14b - Code",                             // 35
    "cBox 15a - FMV of certain specified assets",  // 36
    "$Box 15b - Code",                             // 37
    Run::ClosingBlock,                             // 38-40
};

// "5498-ESA" (form index 31), 19 fields.
constexpr Row kForm5498Esa[] = {
    Run::RecipientBlock,                     // 0-13
    "cBox 1 - Coverdell ESA contributions",  // 14
    "cBox 2 - Rollover contributions",       // 15
    Run::ClosingBlock,                       // 16-18
};

// "5498-SA" (form index 32), 25 fields.
constexpr Row kForm5498Sa[] = {
    Run::RecipientBlock,                                                     // 0-13
    "cBox 1 - Employee Archer MSA contributions",                            // 14
    "cBox 2 - Total contributions made in 2019",                             // 15
    "cBox 3 - Total HSA or Archer MSA contributions made in 2020 for 2019",  // 16
    "cBox 4 - Rollover contributions",                                       // 17
    "cBox 5 - FMV of HSA, Archer MSA, or MA MSA",                            // 18
    "IBox 6 - HSA indicator",                                                // 19
    "IBox 6 - Archer MSA indicator",                                         // 20
    "IBox 6 - MA MSA indicator",                                             // 21
    Run::ClosingBlock,                                                       // 22-24
};

// "W-2" (form index 33), 63 fields.
constexpr Row kFormW2[] = {
    "$File (Control) number",            // 0
    "$First name",                       // 1
    "$Middle initial",                   // 2
    "$Last name",                        // 3
    "$Suffix",                           // 4
    "$Employee's full name (optional)",  // 5
    "$Street address line 1",            // 6
    "$Street address line 2",            // 7
    "$City",                             // 8
    "$State",                            // 9
    "$Zip code",                         // 10
    "$Zip code extension",               // 11
    "uUSPS Delivery Point",              // 12
    "IForeign address indicator",        // 13
    "$Foreign state or province",        // 14
    "$Foreign postal code",              // 15
    "$Foreign country code",             // 16
    "IApplied for SSN indicator",        // 17
    "nSocial security number",           // 18
    "cWages",                            // 19
    "cFederal withheld",                 // 20
    "cSocial security wages",            // 21
    "cSocial security tax",              // 22
    "cMedicare wages and tips",          // 23
    "cMedicare tax",                     // 24
    "cSocial security tips",             // 25
    "cAllocated tips",                   // 26
    "cDependent care benefits",          // 27
    "cNonqualified plans",               // 28
    "$Box 12a code",                     // 29
    "cBox 12a amount",                   // 30
    "$Box 12b code",                     // 31
    "cBox 12b amount",                   // 32
    "$Box 12c code",                     // 33
    "cBox 12c amount",                   // 34
    "$Box 12d code",                     // 35
    "cBox 12d amount",                   // 36
    "IStatutory employee indicator",     // 37
    "IRetirement plan indicator",        // 38
    "IThird-party sick pay indicator",   // 39
    "$Box 14 line 1",                    // 40
    "$Box 14 line 2",                    // 41
    "$Box 14 line 3",                    // 42
    "$State 1",                          // 43
    "cState 1 wages",                    // 44
    "cState 1 tax withheld",             // 45
    "cLocality 1 wages",                 // 46
    "cLocality 1 tax withheld",          // 47
    "$Name of locality 1",               // 48
    "$Locality 1 type",                  // 49
    "$State 2",                          // 50
    "cState 2 wages",                    // 51
    "cState 2 tax withheld",             // 52
    "cLocality 2 wages",                 // 53
    "cLocality 2 tax withheld",          // 54
    "$Name of locality 2",               // 55
    "$Locality 2 type",                  // 56
    "$Payment entity",                   // 57
    "INot subject to FICA indicator",    // 58
    "IDo not print indicator",           // 59
    "$Employee ID",                      // 60
    "$E-Mail address",                   // 61
    "$Client ID",                        // 62
};

// The items that a "W-2C" reports twice: first as previously reported, then corrected.
constexpr Row kW2cPreviousValues[] = {
    "IPrevious statutory employee indicator",
    "IPrevious retirement plan indicator",
    "IPrevious 3rd-party sick pay indicator",
    "cPrevious wages",
    "cPrevious federal income tax",
    "cPrevious social security wages",
    "cPrevious social security tax",
    "cPrevious medicare wages and tips",
    "cPrevious medicare tax",
    "cPrevious social security tips",
    "cPrevious allocated tips",
    "cPrevious advanced EIC payments",
    "cPrevious dependent care benefits",
    "cPrevious nonqualified plans",
    "$Previous Box 12a code",
    "cPrevious Box 12a amount",
    "$Previous Box 12b code",
    "cPrevious Box 12b amount",
    "$Previous Box 12c code",
    "cPrevious Box 12c amount",
    "$Previous Box 12d code",
    "cPrevious Box 12d amount",
    "$Previous Box 14 line 1",
    "$Previous Box 14 line 2",
    "$Previous Box 14 line 3",
    "$Previous State 1",
    "$Previous State 1 ID",
    "cPrevious State 1 wages",
    "cPrevious State 1 income tax",
    "$Previous Local 1",
    "cPrevious Local 1 wages",
    "cPrevious Local 1 income tax",
    "$Previous State 2",
    "$Previous State 2 ID",
    "cPrevious State 2 wages",
    "cPrevious State 2 income tax",
    "$Previous Local 2",
    "cPrevious Local 2 wages",
    "cPrevious Local 2 income tax",
};

// "W-2C" (form index 34), 98 fields.
constexpr Row kFormW2c[] = {
    "YYear corrected",                        // 0
    "$First name",                            // 1
    "$First name (previously reported)",      // 2
    "$Middle initial",                        // 3
    "$Middle initial (previously reported)",  // 4
    "$Last name",                             // 5
    "$Last name (previously reported)",       // 6
    "$Suffix",                                // 7
    "$Street address line 1",                 // 8
    "$Street address line 2",                 // 9
    "$City",                                  // 10
    "$State",                                 // 11
    "$Zip code",                              // 12
    "$Zip code extension",                    // 13
    "IForeign address indicator",             // 14
    "$Foreign state or province",             // 15
    "$Foreign postal code",                   // 16
    "$Foreign country code",                  // 17
    "nCorrect SSN",                           // 18
    "NIncorrect SSN",                         // 19
    Run::W2cPreviousValues,                   // 20-58
    Run::W2cCorrectedValues,                  // 59-97
};

// "W-2G" (form index 35), 32 fields.
constexpr Row kFormW2g[] = {
    Run::NameAndAddressBlock,                // 0-6
    "IForeign address indicator",            // 7
    "$Foreign city, province, postal code",  // 8
    "TTIN Type",                             // 9
    "NTaxpayer id",                          // 10
    "$Name control",                         // 11
    "$Transaction Number",                   // 12
    "cGross winnings",                       // 13
    "cFederal income tax withheld",          // 14
    "gType of wager code (1-9)",             // 15
    "cAmount of wager",                      // 16
    "DDate won",                             // 17
    "$Race",                                 // 18
    "cWinnings from identical wagers",       // 19
    "$Cashier",                              // 20
    "$Window",                               // 21
    "$First ID",                             // 22
    "$Second ID",                            // 23
    "$Reporting state",                      // 24
    "cState winnings",                       // 25
    "cState income tax withheld",            // 26
    "cLocal winnings",                       // 27
    "cLocal income tax withheld",            // 28
    "$Name of locality",                     // 29
    "IDo not print indicator",               // 30
    "$Client ID",                            // 31
};

// The form tables by form index.
constexpr std::array<std::span<const Row>, kFormCount> kFormTables = {
    kFormClients, kFormSponsors, kFormAleGroup, kForm1094,     kForm1095B,   kForm1095BCi,
    kForm1095C,   kForm1095BCi,  kForm1098,     kForm1098C,    kForm1098E,   kForm1098T,
    kForm1099A,   kForm1099B,    kForm1099C,    kForm1099Cap,  kForm1099Div, kForm1099G,
    kForm1099Int, kForm1099K,    kForm1099Ltc,  kForm1099Misc, kForm1099Oid, kForm1099Patr,
    kForm1099Q,   kForm1099R,    kForm1099S,    kForm1099Sa,   kForm3921,    kForm3922,
    kForm5498,    kForm5498Esa,  kForm5498Sa,   kFormW2,       kFormW2c,     kFormW2g,
};

using FieldList = std::vector<std::string>;

// Joins a type code, a caption and an optional suffix into one entry in the form the tables use.
// With the default empty suffix the result is just code plus caption, so ('$', "State #3") gives
// "$State #3".
std::string MakeEntry(char code, std::string_view caption, std::string_view suffix = {}) {
    // The count-and-character constructor makes a one-character string holding the code. Brace
    // initialisation would select the initializer-list constructor and yield two characters
    // instead.
    std::string entry(1, code);
    // append returns the string itself, so the chain adds the caption and then the suffix, in that
    // order.
    entry.append(caption).append(suffix);
    return entry;
}

// Generates the pairs for states 1 to kClientStateCount, each pair being the state's name and then
// its ID.
void AppendClientStates(FieldList& list) {
    for (int n = 1; n <= kClientStateCount; ++n) {
        // std::to_string adds no leading zeros, so the names run "State #9", then "State #10".
        const std::string state = "State #" + std::to_string(n);
        list.push_back(MakeEntry('$', state));
        // The ID entry reuses the same name with the " ID" suffix, directly after the plain entry.
        // The pair for state n therefore sits at run offsets 2n-2 and 2n-1, which are indices
        // 33+2n and 34+2n in "Clients"; for n = 50 that gives 133 and 134.
        list.push_back(MakeEntry('$', state, " ID"));
    }
}

// Appends one entry per member, in member order, each caption being the period followed by the
// member's suffix. An empty members span appends nothing.
void AppendGroup(std::string_view period, std::span<const GroupMember> members, FieldList& list) {
    for (const GroupMember& member : members) {
        // For period "FEB" and member {'c', " payments"} this yields "cFEB payments".
        list.push_back(MakeEntry(member.code, period, member.suffix));
    }
}

// One group per period: the whole-year period (when named) first, then the twelve months.
void AppendPeriodGroups(std::string_view wholeYear, std::span<const GroupMember> members,
                        FieldList& list) {
    // An empty whole-year name means the run has no whole-year group. This is the case for
    // Run::MonthPayments, which then yields only the twelve month groups.
    if (!wholeYear.empty()) {
        // The whole-year group comes before JAN, so it fills the first members.size() offsets of
        // the run.
        AppendGroup(wholeYear, members, list);
    }
    // Months are taken in calendar order from kMonths. In 1094 the run starts at index 7, the
    // whole year fills 7-11, and month m (1 = JAN) fills 7 + 5m to 11 + 5m, so "IJAN Column (a)
    // (Yes)" is at 12.
    for (std::string_view month : kMonths) {
        AppendGroup(month, members, list);
    }
}

// Declared ahead because AppendRun, defined before AppendRows, calls it to expand nested blocks,
// while AppendRows in turn calls AppendRun.
void AppendRows(std::span<const Row> rows, FieldList& list);

// The corrected values repeat the previously reported ones, "Previous" becoming "Corrected".
void AppendW2cCorrectedValues(FieldList& list) {
    // Its length, 8, is the number of characters cut from the front of each caption. The prefix is
    // never checked, so every caption in kW2cPreviousValues must begin with exactly "Previous" for
    // the result to read correctly.
    constexpr std::string_view kPrevious = "Previous";
    // Reads the rows as field entries directly, not through AppendRows, so kW2cPreviousValues must
    // hold only non-empty field entries: front() and substr are applied to entry as it stands.
    for (const Row& row : kW2cPreviousValues) {
        // Drops the type code, leaving for example "Previous wages".
        const std::string_view caption = row.entry.substr(1);
        // Keeps the original type code and swaps the prefix. "cPrevious wages" splits into 'c',
        // "Corrected" and " wages", giving "cCorrected wages", and "$Previous Box 12a code" gives
        // "$Corrected Box 12a code".
        list.push_back(MakeEntry(row.entry.front(), "Corrected", caption.substr(kPrevious.size())));
    }
}

// Expands one run by appending its entries to the end of list, either by recursing into a shared
// Row table or by calling the generator of a rule-built run. The switch has no default, so a value
// outside the enumeration appends nothing.
void AppendRun(Run run, FieldList& list) {
    switch (run) {
        // AppendRows never passes a field entry here, but the case keeps the switch complete and
        // appends nothing.
        case Run::None:
            break;
        case Run::NameAndAddressBlock:
            // Used at the head of several forms and as the first row of kRecipientBlock.
            AppendRows(kNameAndAddressBlock, list);
            break;
        case Run::RecipientBlock:
            // Opens 1098-E, every 1099 table except 1099-LTC, 3921, 3922 and the three 5498
            // tables.
            AppendRows(kRecipientBlock, list);
            break;
        case Run::ClosingBlock:
            // Placed last in each table that uses it. 1098-C, W-2 and W-2G list their own ending
            // entries instead.
            AppendRows(kClosingBlock, list);
            break;
        case Run::CoverageMonthBlock:
            AppendRows(kCoverageMonthBlock, list);
            break;
        case Run::TwoStateBlock:
            // Used by 1099-B, 1099-DIV, 1099-G, 1099-INT, 1099-K and 1099-OID, each time directly
            // before the closing block.
            AppendRows(kTwoStateBlock, list);
            break;
        case Run::ClientStates:
            AppendClientStates(list);
            break;
        case Run::PeriodGroups1094:
            // The 1094 whole-year group is named "All 12 Months", which gives captions such as
            // "All 12 Months Column (b)".
            AppendPeriodGroups("All 12 Months", k1094GroupMembers, list);
            break;
        case Run::PeriodGroups1095C:
            // The 1095-C whole-year group uses "JAN-DEC", the same spelling as the first entry of
            // kCoverageMonthBlock.
            AppendPeriodGroups("JAN-DEC", k1095CGroupMembers, list);
            break;
        case Run::MonthPayments:
            // A default-constructed string_view is empty, which tells AppendPeriodGroups to skip
            // the whole-year group.
            AppendPeriodGroups({}, kMonthPaymentMembers, list);
            break;
        case Run::W2cPreviousValues:
            // Copied through AppendRows like any shared block, so these 39 entries come out
            // exactly as written.
            AppendRows(kW2cPreviousValues, list);
            break;
        case Run::W2cCorrectedValues:
            // Generated from kW2cPreviousValues, so adding an item there adds both its previous
            // and its corrected entry to W-2C.
            AppendW2cCorrectedValues(list);
            break;
    }
}

// Walks a table in order, copying each field entry and expanding each run in place. An entry's
// index in the final list is therefore the number of rows before it plus the extra entries their
// runs add. In 1098-E the RecipientBlock fills 0-13, so "cBox 1 - Student loan interest received"
// lands at 14.
void AppendRows(std::span<const Row> rows, FieldList& list) {
    for (const Row& row : rows) {
        // Run::None is the value left by the const char* constructor.
        if (row.run == Run::None) {
            // Copies the whole entry, type code included, into a new std::string at the end of
            // list.
            list.emplace_back(row.entry);
        } else {
            // kRecipientBlock is the only shared block that itself names a run, so the recursion
            // goes at most one block deeper than the run named in a form table.
            AppendRun(row.run, list);
        }
    }
}

}  // namespace

// Appends the fields of one form to the end of list without clearing it first, so a caller who
// reuses a list gets the new fields after the old ones. An index of kFormCount or more leaves list
// unchanged.
void GetFormFields(std::uint8_t formIndex, std::vector<std::string>& list) {
    // This bound check is the only guard against reading past kFormTables. The uint8_t parameter
    // rules out negative indices but still allows values up to 255.
    if (formIndex < kFormCount) {
        // Form indices 5 and 7 both map to kForm1095BCi, so "1095-B CI" and "1095-C CI" give
        // identical lists.
        AppendRows(kFormTables[formIndex], list);
    }
}

// Returns a new list for one form. A negative or too large index yields an empty vector, which
// callers cannot tell apart from a form with no fields, although every table here is non-empty.
std::vector<std::string> FormFields(int formIndex) {
    std::vector<std::string> list;
    // The range check runs on the int before the narrowing cast, so a value such as 256 is
    // rejected instead of wrapping to form 0.
    if (formIndex >= 0 && formIndex < kFormCount) {
        GetFormFields(static_cast<std::uint8_t>(formIndex), list);
    }
    return list;
}

// Searches FormNames in order, comparing exactly and with case, and returns the first matching
// index or nullopt when no name matches.
std::optional<int> FindFormIndex(std::string_view name) {
    for (int index = 0; index < kFormCount; ++index) {
        // No trimming or normalisation is applied, so neither " W-2" nor "w-2" is found.
        if (FormNames[index] == name) {
            return index;
        }
    }
    // A miss gives an empty optional rather than a sentinel index, so the caller must handle it
    // before using the result as a form index.
    return std::nullopt;
}

}  // namespace ql
