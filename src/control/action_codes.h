#pragma once
// Action codes that the grammar leaves on matched tokens. The parameter translation walks the
// token list and dispatches on these; where several terminals share a code, the handler tells
// them apart by the token text.

enum EAction : short {
  ActNone = -1,

  // global section
  ActTitle = 20,            // title = "text";
  ActSeed = 21,             // seed = "file";
  ActNThread = 156,         // nthread = n;
  ActNRep = 13,             // nrep = n;
  ActH2 = 15,               // h2 = x;
  ActQtlH2 = 60,            // qtlh2 = x;
  ActPhVar = 16,            // phvar = x;
  ActNoMaleRec = 62,        // no_male_rec; (on the keyword)
  ActJointPop = 96,         // joint_pop (on the keyword)
  ActUnlockEbv = 180,       // joint_pop / unlock_ebv
  ActSkipInbreeding = 143,  // skip_inbreeding; (on the keyword)
  ActSystem = 162,          // system = "command"
  ActSystemNRep = 163,      // system ... / nrep

  // historical population
  ActBeginHp = 1,           // begin_hp ; (on the ';')
  ActHgSize = 2,            // hg_size: size of a pair
  ActHgGen = 3,             // hg_size: generation of a pair
  ActNmfhg = 144,           // nmfhg = n;
  ActNmlhg = 8,             // nmlhg = n;
  ActEndHp = 133,           // end_hp ; (on the ';')

  // recent population block
  ActBeginPop = 64,         // begin_pop (on the keyword)
  ActPopName = 65,          // begin_pop = "name"
  ActEndPop = 22,           // end_pop (on the keyword)
  ActNg = 5,                // ng = n;
  ActLs = 4,                // ls = size
  ActLsSize = 111,          // ls class: litter size
  ActLsProb = 112,          // ls class: probability
  ActLsEnd = 113,           // ls ... ; (on the ';')
  ActPmp = 23,              // pmp = x
  ActPmpFix = 24,           // pmp / fix | fix_litter
  ActMd = 6,                // md = rnd | rnd_ug | minf | maxf | p_assort | n_assort
  ActMdCped = 17,           // md = minf|maxf cped
  ActMdAssortBy = 128,      // md = p_assort|n_assort / phen | tbv | ebv
  ActSd = 11,               // sd = rnd | phen | tbv | ebv
  ActSdDir = 66,            // sd ... / h | l
  ActCd = 12,               // cd = rnd | age | phen | tbv | ebv
  ActCdDir = 67,            // cd ... / h | l

  // ebv_est
  ActEbvApprox = 80,        // approx
  ActEbvMnpMale = 92,       // approx / mnp_male n
  ActEbvMnpFemale = 93,     // approx / mnp_female n
  ActEbvBlup = 81,          // blup
  ActEbvTrueAv = 125,       // / true_av
  ActEbvPa = 169,           // blup / pa
  ActEbvExternal = 154,     // external_bv
  ActEbvExternalCmd = 155,  // external_bv "command"
  ActEbvAccur = 122,        // accur x
  ActEbvAccurMale = 123,    // accur_male x
  ActEbvAccurFemale = 124,  // accur_female x

  // founder block
  ActEndFounder = 145,      // end_founder (on the keyword)
  ActFounderSex = 70,       // male | female
  ActFounderN = 71,         // n = count
  ActFounderPop = 72,       // pop = "name"
  ActFounderGen = 73,       // gen = g
  ActFounderHp = 91,        // pop = "hp"
  ActFounderSelect = 74,    // select = rnd | phen | tbv | ebv
  ActFounderDir = 75,       // select ... / h | l
  ActNotFounderYet = 9,     // / not_founder_yet

  // sr and dr
  ActSrEq = 104,            // sr = (on the '=')
  ActDrEq = 105,            // dr = (on the '=')
  ActRrRate = 7,            // single rate
  ActRrChange = 103,        // single rate's change
  ActRrEnd = 109,           // ';' of the single-rate forms
  ActRrRateG = 106,         // rate of a generation entry
  ActRrChangeG = 107,       // change of a generation entry
  ActRrGen = 108,           // generation of an entry
  ActRrEndG = 110,          // ';' of the generation-list forms
  ActRrE = 141,             // / e

  // population output block
  ActLd = 76,               // ld
  ActLdMaft = 54,           // ld / maft x
  ActLdNmrk = 84,           // ld / nmrk n
  ActLdMaxDistance = 98,    // ld / max_distance x
  ActLdChr = 99,            // ld / chr c...
  ActGenList = 59,          // / gen g... (ld, data, genotype, crossover, allele_freq)
  ActData = 56,             // data
  ActSireMissRate = 126,    // data / sire_miss_rate x
  ActSireMissRateG = 137,   // data / sire_miss_rate_g: rate
  ActSireMissGen = 138,     // data / sire_miss_rate_g: generation
  ActDamMissRate = 127,     // data / dam_miss_rate x
  ActDamMissRateG = 139,    // data / dam_miss_rate_g: rate
  ActDamMissGen = 140,      // data / dam_miss_rate_g: generation
  ActGenotype = 57,         // genotype
  ActGenoSnpCode = 58,      // genotype / snp_code
  ActGenoSeq = 14,          // genotype / seq
  ActGenoBinary = 10,       // genotype / binary
  ActGenoSex = 164,         // genotype / male | female
  ActCrossover = 83,        // crossover
  ActAlleleFreq = 87,       // allele_freq
  ActMafBin = 114,          // allele_freq / mafbin n
  ActStat = 78,             // stat

  // genome section
  ActSelectSegLoci = 148,   // select_seg_loci | panel
  ActSegMaft = 149,         // select_seg_loci / maft x
  ActSegNmrk = 150,         // / nmrk n
  ActSegNqtl = 151,         // / nqtl n
  ActPanelMaftM = 165,      // panel / maft_m x
  ActPanelBias1 = 167,      // panel / maft_m x ascert_bias x1
  ActPanelBias2 = 168,      // panel / maft_m x ascert_bias x1 x2
  ActPanelMaftQ = 166,      // panel / maft_q x
  ActRmmg = 68,             // rmmg = x
  ActRmmgShape = 158,       // rmmg / rndg x
  ActRmqg = 79,             // rmqg = x
  ActRmqgShape = 159,       // rmqg / rndg x
  ActRmge = 135,            // rmge = x
  ActRmgeShape = 160,       // rmge / rndg x
  ActRqge = 136,            // rqge = x
  ActRqgeShape = 161,       // rqge / rndg x
  ActMmutr = 69,            // mmutr = x
  ActMmutrRecurrent = 121,  // mmutr / recurrent
  ActQmutr = 89,            // qmutr = x
  ActQmutrRecurrent = 119,  // qmutr / recurrent
  ActMeanCrossover = 63,    // mean_crossover = x
  ActInterference = 77,     // interference = x
  ActInterferenceC = 97,    // interference / c
  ActRMposG = 94,           // r_mpos_g
  ActR1MposG = 129,         // r1_mpos_g
  ActRQposG = 95,           // r_qpos_g
  ActR1QposG = 130,         // r1_qpos_g

  // chromosome block
  ActBeginChr = 117,        // begin_chr (on the keyword)
  ActChrCount = 115,        // begin_chr = n
  ActEndChr = 116,          // end_chr ; (on the ';')
  ActXChr = 153,            // xchr
  ActChrLen = 25,           // chrlen = n
  ActMaleMapScale = 131,    // male_map_scale = x
  ActFemaleMapScale = 132,  // female_map_scale = x
  ActNmLoci = 18,           // nmloci = n
  ActMpos = 27,             // mpos = even | rnd | rnd1 | pd
  ActMposStart = 28,        // mpos / start x
  ActMposEnd = 29,          // mpos / end x
  ActMposPd = 31,           // mpos = pd positions
  ActMposSemi = 30,         // mpos ... ; (on the ';')
  ActNma = 37,              // nma = unique | all | rnd | rnd1 | pd
  ActNmaAll = 38,           // nma = all n
  ActNmaRnd = 52,           // nma = rnd|rnd1 n...
  ActNmaPd = 39,            // nma = pd n...
  ActMaf = 43,              // maf = eql | rnd | rnd1 | pd | all
  ActMafPd = 44,            // maf = pd f...
  ActMafAll = 47,           // maf = all f...
  ActNqLoci = 26,           // nqloci = n
  ActQpos = 32,             // qpos = even | rnd | rnd1 | pd
  ActQposStart = 33,        // qpos / start x
  ActQposEnd = 34,          // qpos / end x
  ActQposPd = 36,           // qpos = pd positions
  ActQposSemi = 35,         // qpos ... ; (on the ';')
  ActNqa = 40,              // nqa = all | rnd | rnd1 | pd
  ActNqaAll = 41,           // nqa = all n
  ActNqaRnd = 53,           // nqa = rnd|rnd1 n...
  ActNqaPd = 42,            // nqa = pd n...
  ActQaf = 45,              // qaf = eql | rnd | rnd1 | pd | all
  ActQafPd = 46,            // qaf = pd f...
  ActQafAll = 49,           // qaf = all f...
  ActQae = 50,              // qae = pd | rndg | rndn | rnd
  ActQaePd = 48,            // qae = pd shares...
  ActQaeShape = 51,         // qae = rndg shape
  ActCld = 142,             // cld = m | q | mq (every word)
  ActEndGenome = 118,       // end_genome (on the keyword)

  // output section
  ActOutputFolder = 134,    // output_folder = "path"
  ActAttachRep = 82,        // attach_rep
  ActLinkageMap = 86,       // linkage_map
  ActAlleleEffect = 90,     // allele_effect
  ActAlleleLabel = 157,     // allele_label
  ActHpStat = 152,          // hp_stat
  ActMonitorHpHomo = 146,   // monitor_hp_homo
  ActMonitorHpHomoFreq = 147,  // monitor_hp_homo / freq n
};
